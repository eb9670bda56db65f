#pragma once

// The reading steps the readers of the results file share: opening with the
// retries of the program's sharing rules, reading at an offset, and reading
// the newest records backwards from a given end.

#include "results/ResultsFile.h"

#include <QByteArray>
#include <functional>

namespace kavoret::results::detail {

struct OpenedForReading {
    int fd = -1;          // owned by the caller when opened; closeFile releases it
    bool missing = false; // no file in an existing folder: no results yet
    long long size = 0;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::optional<FileFailure> failure;
    long long failedAtRecord = 0;
};

// Opens for reading without locking. Another copy holding the file is waited
// out; a missing folder is retried every five seconds and reported on the
// fourth failure; a folder where the file should be is reported.
OpenedForReading openForReading(const QString& path, EventWait& wait);
void closeFile(int fd);

// Fills buffer from the offset on; got tells how much came (less at the end of the file).
std::optional<FileFailure> readBytesAt(int fd, long long offset, QByteArray& buffer,
                                       EventWait& wait, long long& got);

// Records 1..end read backwards until cap of them are kept or record 1 is
// reached, handed over oldest first.
void readNewestFrom(int fd, long long end, EventWait& wait, int cap,
                    const std::function<bool(const ResultRecord&)>& kept, RecordsRead& result);

} // namespace kavoret::results::detail
