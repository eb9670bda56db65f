#pragma once

#include "results/EventWait.h"
#include "results/ResultsFile.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kavoret::results {

// Follows the results file, which is only ever appended to, so that reading it
// again costs only what was added since the last read. Each read opens the
// file anew (it may live on a share other computers append to) and takes the
// new whole records only: a record still being written waits for the next
// read. When the file is no longer the one read before (another device or
// inode, its first or last read record changed) or it has shrunk, it is read
// whole again, as when it is read the first time.
//
// The reader keeps what a whole read of the newest records would give: the
// records from the oldest of the newest `cap` kept ones to the end, oldest first.
class ResultsFileReader {
public:
    ResultsFileReader(int cap, std::function<bool(const ResultRecord&)> kept);

    enum class Change {
        None,     // nothing new
        Appended, // records were added at the end
        Whole,    // read whole again (first read, another file, shrunk)
    };
    struct Update {
        Change change = Change::None;
        std::size_t appended = 0; // with Appended: the newest this many of records()
        std::optional<FileFailure> failure;
        long long failedAtRecord = 0;
    };

    // Reads the file at path; a path other than the last one reads whole. On a
    // failure the records stay as they were and the next read reads whole.
    Update read(const QString& path, EventWait& wait);

    const std::vector<ResultRecord>& records() const { return records_; }
    // Whole records in the file at the last read.
    long long recordsInFile() const { return recordsInFile_; }

private:
    struct Identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        RecordBytes first{}; // the file's first record
        RecordBytes last{};  // the last whole record read
    };

    void keepNewest();

    int cap_;
    std::function<bool(const ResultRecord&)> kept_;
    QString path_;
    std::optional<Identity> identity_; // none: the next read reads whole
    long long recordsInFile_ = 0;
    std::vector<ResultRecord> records_;
    int keptCount_ = 0;
};

} // namespace kavoret::results
