#include "drill/KeyTally.h"

namespace kavoret::drill {

void KeyTally::judgedOther(QChar expected, bool right) {
    addKeyCounts(others_, {KeyCount{expected, right ? 0 : 1, 1}});
}

KeyCounts KeyTally::counts() const {
    KeyCounts counts;
    for (char16_t code = 0; code < kDirect; ++code) {
        if (presses_[code] > 0)
            counts.push_back({QChar(code), errors_[code], presses_[code]});
    }
    counts.insert(counts.end(), others_.begin(), others_.end());
    return counts;
}

void KeyTally::clear() {
    presses_.fill(0);
    errors_.fill(0);
    others_.clear();
}

} // namespace kavoret::drill
