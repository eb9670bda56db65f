#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kavoret {

// How often one character of the exercise lines was expected and missed.
// presses: keys judged while this character was the one to type (each key that
// was compared with it, right or wrong); errors: those of them that were wrong.
// The keys ignored while the drill waits for the space bar, and that space
// itself, are judged against nothing and counted nowhere.
struct KeyCount {
    QChar character;
    int errors = 0;
    int presses = 0;
    friend bool operator==(const KeyCount&, const KeyCount&) = default;
};

// One entry per character, in character order.
using KeyCounts = std::vector<KeyCount>;

// Adds more into totals, character by character (totals stays in character order).
void addKeyCounts(KeyCounts& totals, const KeyCounts& more);

// The characters of counts that were missed at least once.
QString missedCharacters(const KeyCounts& counts);

// A key of the keyboard: the letter keys by their capital, the space bar (which
// types the "_" of the word lines, and a blank) as "Space". Any other character
// is its own key.
inline const QString kSpaceKey = QStringLiteral("Space");
QString keyOf(QChar character);
// How a key is named to a student: the capital, or "スペース" for the space bar.
QString keyLabel(const QString& key);

// A key's figures, its characters folded together ("a" and "A" are key A).
struct KeyFigures {
    QString key;
    int errors = 0;
    int presses = 0;
    double rate() const { return presses > 0 ? double(errors) / presses : 0.0; }
    friend bool operator==(const KeyFigures&, const KeyFigures&) = default;
};
// In keyboard order (the letters row by row, then the space bar, then any
// other key in character order).
std::vector<KeyFigures> figuresByKey(const KeyCounts& counts);

// A key of the small QWERTY keyboard: its place in key widths from the left
// edge of the top letter row, its row (0 = Q to P, 3 = the space bar) and width.
struct KeyPlace {
    QString key;
    double column = 0;
    int row = 0;
    double width = 1;
};
const std::vector<KeyPlace>& qwertyKeys();
// The keyboard's extent in key widths and rows.
inline constexpr double kKeyboardColumns = 10.0;
inline constexpr int kKeyboardRows = 4;

// The keys that type these characters, each once, in keyboard order.
QStringList keysOf(const QString& characters);

// The student's weakest keys: those seen at least minPresses times and missed
// at least once, by error rate (then by errors, then in keyboard order), at
// most count of them.
inline constexpr int kWeakKeyMinPresses = 10;
inline constexpr int kWeakKeyCount = 3;
QStringList weakestKeys(const KeyCounts& totals, int minPresses = kWeakKeyMinPresses,
                        int count = kWeakKeyCount);
// "にがてなキー：" and the keys' labels, full-width blanks between; empty
// without keys.
QString weakKeysLine(const QStringList& keys);

} // namespace kavoret
