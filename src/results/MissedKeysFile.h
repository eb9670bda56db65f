#pragma once

#include "frame/MissedKeys.h"
#include "results/EventWait.h"
#include "results/ResultsFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kavoret::results {

// The missed keys of a student's finished runs, one file per student in the
// data folder beside the results file: "ミスキー<roster number>.txt". Code
// page 932 text (in fact plain ASCII), CR LF line ends, one line per run:
//
//   2026-12-13,09:15:30,1,a=0/3,b=1/4,...
//
// the day (yyyy-MM-dd), the clock time (HH:mm:ss), the level (1..100), then one
// item per character judged in the run, in character order: the character,
// "=", the wrong keys where it was expected, "/", the keys judged against it
// (presses; at least 1 and never fewer than the wrong keys). A character that
// is not printable ASCII, or is one of  , = % "  is written as "%" and the four
// upper-case hex digits of its UTF-16 code (a blank is "%0020", a comma
// "%002C"). A run without a judged key has no items.
//
// Lines are appended under the results file's whole-file lock and retries; a
// last line without its line end (a write cut short) is replaced by the next
// append, and every reader skips it. A line that does not read this way is
// skipped and counted; nothing in the file stops a reader.
QString missedKeysFileName(int student);

struct KeyRun {
    QDate day;
    int clockSeconds = 0; // seconds since midnight
    int level = 0;
    KeyCounts counts;
    friend bool operator==(const KeyRun&, const KeyRun&) = default;
};

// The run's line, CR LF included.
QByteArray keyRunLine(const KeyRun& run);
// A line without its line end; nothing when it is not a line of this file.
std::optional<KeyRun> parseKeyRunLine(QByteArrayView line);

// Appends the run to the file under the whole-file lock (created when missing).
std::optional<FileFailure> appendKeyRun(const QString& path, const KeyRun& run, EventWait& wait);

struct KeyRunsRead {
    std::vector<KeyRun> runs; // oldest first
    int skippedLines = 0;     // malformed lines and a torn last line
    QString error;            // the file could not be read (file and problem); no runs then
};

// Which runs a reader keeps.
struct KeyRunFilter {
    QDate from;    // invalid: from the first run
    QDate to;      // invalid: to the last run
    int level = 0; // 0: every level
    bool keeps(const KeyRun& run) const;
};

// Every run of the file the filter keeps. A missing file has no runs.
KeyRunsRead readKeyRuns(const QString& path, const KeyRunFilter& filter = {});
// The same over the file's bytes.
KeyRunsRead parseKeyRuns(QByteArrayView bytes, const KeyRunFilter& filter = {});

struct KeyTotals {
    KeyCounts totals;
    int runs = 0; // the runs added up
    int skippedLines = 0;
    QString error;
};

// The totals of the newest `count` runs of a level (fewer when the file has
// fewer), for the finish screen: the file is read backwards from its end in
// pieces until they are found, and only the lines of the level are decoded.
inline constexpr int kRecentKeyRuns = 30;
KeyTotals newestKeyTotals(const QString& path, int level, int count = kRecentKeyRuns);

// The same over any source of `size` bytes, read backwards `chunk` bytes at a
// time: readAt(buffer, length, offset) reads length bytes at offset and gives
// how many it read, or -1 with errno set.
using ReadAt = std::function<long long(char* buffer, long long length, long long offset)>;
KeyTotals newestKeyTotalsFrom(const ReadAt& readAt, long long size, int level, int count,
                              long long chunk);

// Adds the counts of runs up, per level (index = level).
std::vector<KeyCounts> totalsByLevel(const std::vector<KeyRun>& runs, int levelCount);

} // namespace kavoret::results
