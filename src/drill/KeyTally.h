#pragma once

#include "frame/MissedKeys.h"

#include <QChar>
#include <array>

namespace kavoret::drill {

// The keys of one run, counted as they are judged: for every character of the
// exercise lines, how often a key was judged against it and how often that key
// was wrong. Counting a key is two additions into fixed tables (characters
// beyond ASCII, which no level has today, go to a short list).
class KeyTally {
public:
    void judged(QChar expected, bool right) {
        const char16_t code = expected.unicode();
        if (code < kDirect) {
            ++presses_[code];
            errors_[code] += right ? 0 : 1;
        } else {
            judgedOther(expected, right);
        }
    }

    // The characters judged so far, in character order.
    KeyCounts counts() const;
    void clear();

private:
    static constexpr char16_t kDirect = 128;
    void judgedOther(QChar expected, bool right);

    std::array<int, kDirect> presses_{};
    std::array<int, kDirect> errors_{};
    KeyCounts others_;
};

} // namespace kavoret::drill
