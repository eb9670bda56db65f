#include "frame/MissedKeys.h"

#include <algorithm>

namespace kavoret {
namespace {

std::vector<KeyPlace> makeQwerty() {
    std::vector<KeyPlace> keys;
    const struct {
        const char* letters;
        double offset;
    } rows[] = {{"QWERTYUIOP", 0.0}, {"ASDFGHJKL", 0.25}, {"ZXCVBNM", 0.75}};
    for (int row = 0; row < 3; ++row) {
        const char* letters = rows[row].letters;
        for (int i = 0; letters[i] != '\0'; ++i)
            keys.push_back({QString(QChar(letters[i])), rows[row].offset + i, row, 1.0});
    }
    keys.push_back({kSpaceKey, 2.5, 3, 5.0});
    return keys;
}

// Where a key stands in keyboard order: its index among the keyboard's keys,
// after them any other key.
int keyboardOrder(const QString& key) {
    const std::vector<KeyPlace>& keys = qwertyKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].key == key)
            return static_cast<int>(i);
    }
    return static_cast<int>(keys.size());
}

bool beforeOnKeyboard(const QString& a, const QString& b) {
    const int oa = keyboardOrder(a);
    const int ob = keyboardOrder(b);
    return oa != ob ? oa < ob : a < b;
}

} // namespace

void addKeyCounts(KeyCounts& totals, const KeyCounts& more) {
    for (const KeyCount& count : more) {
        auto at =
            std::lower_bound(totals.begin(), totals.end(), count.character,
                             [](const KeyCount& entry, QChar c) { return entry.character < c; });
        if (at != totals.end() && at->character == count.character) {
            at->errors += count.errors;
            at->presses += count.presses;
        } else {
            totals.insert(at, count);
        }
    }
}

QString missedCharacters(const KeyCounts& counts) {
    QString missed;
    for (const KeyCount& count : counts) {
        if (count.errors > 0)
            missed += count.character;
    }
    return missed;
}

QString keyOf(QChar character) {
    if (character == u'_' || character == u' ')
        return kSpaceKey;
    if (character.unicode() < 128 && character.isLetter())
        return QString(character.toUpper());
    return QString(character);
}

QString keyLabel(const QString& key) {
    return key == kSpaceKey ? QStringLiteral("スペース") : key;
}

std::vector<KeyFigures> figuresByKey(const KeyCounts& counts) {
    std::vector<KeyFigures> keys;
    for (const KeyCount& count : counts) {
        const QString key = keyOf(count.character);
        auto at = std::find_if(keys.begin(), keys.end(),
                               [&](const KeyFigures& figures) { return figures.key == key; });
        if (at == keys.end()) {
            keys.push_back({key, 0, 0});
            at = keys.end() - 1;
        }
        at->errors += count.errors;
        at->presses += count.presses;
    }
    std::sort(keys.begin(), keys.end(), [](const KeyFigures& a, const KeyFigures& b) {
        return beforeOnKeyboard(a.key, b.key);
    });
    return keys;
}

const std::vector<KeyPlace>& qwertyKeys() {
    static const std::vector<KeyPlace> keys = makeQwerty();
    return keys;
}

QStringList keysOf(const QString& characters) {
    QStringList keys;
    for (QChar c : characters) {
        const QString key = keyOf(c);
        if (!keys.contains(key))
            keys.append(key);
    }
    std::sort(keys.begin(), keys.end(), beforeOnKeyboard);
    return keys;
}

QStringList weakestKeys(const KeyCounts& totals, int minPresses, int count) {
    std::vector<KeyFigures> candidates;
    for (const KeyFigures& figures : figuresByKey(totals)) {
        if (figures.presses >= minPresses && figures.errors > 0)
            candidates.push_back(figures);
    }
    // Rates compared exactly, as cross products of whole numbers.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const KeyFigures& a, const KeyFigures& b) {
                         const long long left = static_cast<long long>(a.errors) * b.presses;
                         const long long right = static_cast<long long>(b.errors) * a.presses;
                         if (left != right)
                             return left > right;
                         return a.errors > b.errors;
                     });
    QStringList keys;
    for (const KeyFigures& figures : candidates) {
        if (keys.size() >= count)
            break;
        keys.append(figures.key);
    }
    return keys;
}

QString weakKeysLine(const QStringList& keys) {
    if (keys.isEmpty())
        return {};
    QStringList labels;
    for (const QString& key : keys)
        labels.append(keyLabel(key));
    return QStringLiteral("にがてなキー： ") + labels.join(QChar(0x3000));
}

} // namespace kavoret
