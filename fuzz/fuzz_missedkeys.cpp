// Any bytes as a side file of missed keys: every reader must skip what is not
// a line of the file without reading outside it; every line it keeps must
// write back to the same bytes; the backward reader of the finish screen must
// agree with the whole-file reader, whatever the size of its pieces.
#include "results/MissedKeysFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kavoret;
using namespace kavoret::results;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes choose the level and the pieces of the backward read.
    const int level = data[0] % 5;
    const long long chunk = 1 + data[1] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2),
                           static_cast<qsizetype>(size - 2));

    const KeyRunsRead all = parseKeyRuns(bytes);
    for (const KeyRun& run : all.runs) {
        const QByteArray line = keyRunLine(run);
        const std::optional<KeyRun> again = parseKeyRunLine(QByteArrayView(line).chopped(2));
        if (!again || !(*again == run))
            std::abort();
        for (const KeyCount& count : run.counts) {
            if (count.presses < 1 || count.errors < 0 || count.errors > count.presses)
                std::abort();
        }
    }

    const ReadAt readAt = [&bytes](char* buffer, long long length, long long offset) {
        if (offset < 0 || length < 0 || offset + length > bytes.size())
            std::abort();
        std::memcpy(buffer, bytes.constData() + offset, static_cast<std::size_t>(length));
        return length;
    };
    const int count = 1 + data[0] % 7;
    const KeyTotals newest = newestKeyTotalsFrom(readAt, bytes.size(), level, count, chunk);
    KeyCounts expected;
    int found = 0;
    for (auto run = all.runs.rbegin(); run != all.runs.rend() && found < count; ++run) {
        if (run->level == level) {
            addKeyCounts(expected, run->counts);
            ++found;
        }
    }
    if (newest.runs != found || !(newest.totals == expected))
        std::abort();
    return 0;
}
