#include "results/ResultsFileReader.h"

#include "results/ResultsFileIo.h"

#include <algorithm>
#include <cstring>

namespace kavoret::results {
namespace {

// Closes the file whatever way a read ends.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { detail::closeFile(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// Record n (1-based) as it stands in the file; false when it cannot be read whole.
bool recordBytesAt(int fd, long long n, EventWait& wait, RecordBytes& bytes,
                   std::optional<FileFailure>& failure) {
    QByteArray buffer(kRecordSize, '\0');
    long long got = 0;
    failure = detail::readBytesAt(fd, (n - 1) * kRecordSize, buffer, wait, got);
    if (failure || got != kRecordSize)
        return false;
    std::memcpy(bytes.data(), buffer.constData(), kRecordSize);
    return true;
}

} // namespace

ResultsFileReader::ResultsFileReader(int cap, std::function<bool(const ResultRecord&)> kept)
    : cap_(std::max(cap, 1)), kept_(std::move(kept)) {}

ResultsFileReader::Update ResultsFileReader::read(const QString& path, EventWait& wait) {
    Update update;
    if (path != path_) {
        path_ = path;
        identity_.reset();
    }
    detail::OpenedForReading opened = detail::openForReading(path, wait);
    if (opened.failure) {
        identity_.reset();
        update.failure = opened.failure;
        update.failedAtRecord = opened.failedAtRecord;
        return update;
    }
    if (opened.missing) {
        // No file (yet, or any more): no records.
        const bool had = !records_.empty() || !identity_;
        records_.clear();
        keptCount_ = 0;
        recordsInFile_ = 0;
        identity_ = Identity{};
        identity_->device = identity_->inode = ~0ULL; // matches no file
        update.change = had ? Change::Whole : Change::None;
        return update;
    }
    OpenFile file(opened.fd);
    const long long inFile = opened.size / kRecordSize; // a torn last record waits

    // The same file, grown or as it was: only the new records are read.
    bool same = identity_ && identity_->device == opened.device &&
                identity_->inode == opened.inode && inFile >= recordsInFile_;
    if (same && recordsInFile_ > 0) {
        RecordBytes first{};
        RecordBytes last{};
        std::optional<FileFailure> failed;
        same = recordBytesAt(file.get(), 1, wait, first, failed) && first == identity_->first &&
               recordBytesAt(file.get(), recordsInFile_, wait, last, failed) &&
               last == identity_->last;
        if (failed) {
            identity_.reset();
            update.failure = failed;
            return update;
        }
    }
    // More new records than the reader keeps: reading the newest is cheaper.
    if (same && inFile - recordsInFile_ > cap_)
        same = false;

    Identity identity;
    identity.device = opened.device;
    identity.inode = opened.inode;
    if (same) {
        if (inFile == recordsInFile_)
            return update;
        QByteArray buffer(static_cast<qsizetype>((inFile - recordsInFile_) * kRecordSize), '\0');
        long long got = 0;
        if (auto failed =
                detail::readBytesAt(file.get(), recordsInFile_ * kRecordSize, buffer, wait, got)) {
            identity_.reset();
            update.failure = failed;
            update.failedAtRecord = recordsInFile_ + got / kRecordSize + 1;
            return update;
        }
        const std::vector<ResultRecord> added =
            decodeRecords(QByteArrayView(buffer.constData(), static_cast<qsizetype>(got)));
        for (const ResultRecord& record : added) {
            records_.push_back(record);
            if (kept_(record))
                ++keptCount_;
        }
        keepNewest();
        identity.first = identity_->first;
        recordsInFile_ += static_cast<long long>(added.size());
        update.change = added.empty() ? Change::None : Change::Appended;
        update.appended = std::min(added.size(), records_.size());
    } else {
        RecordsRead whole;
        detail::readNewestFrom(file.get(), inFile, wait, cap_, kept_, whole);
        if (whole.failure) {
            identity_.reset();
            update.failure = whole.failure;
            update.failedAtRecord = whole.failedAtRecord;
            return update;
        }
        records_ = std::move(whole.records);
        keptCount_ = static_cast<int>(std::count_if(records_.begin(), records_.end(), kept_));
        recordsInFile_ = inFile;
        update.change = Change::Whole;
        if (inFile > 0) {
            std::optional<FileFailure> failed;
            if (!recordBytesAt(file.get(), 1, wait, identity.first, failed)) {
                identity_.reset(); // read whole again next time
                return update;
            }
        }
    }
    if (recordsInFile_ > 0) {
        std::optional<FileFailure> failed;
        if (!recordBytesAt(file.get(), recordsInFile_, wait, identity.last, failed)) {
            identity_.reset();
            return update;
        }
    }
    identity_ = identity;
    return update;
}

void ResultsFileReader::keepNewest() {
    // As a whole read would stop: at the cap-th newest kept record.
    std::size_t drop = 0;
    while (drop < records_.size() && keptCount_ > cap_) {
        if (kept_(records_[drop]))
            --keptCount_;
        ++drop;
    }
    if (keptCount_ == cap_)
        while (drop < records_.size() && !kept_(records_[drop]))
            ++drop;
    if (drop > 0)
        records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(drop));
}

} // namespace kavoret::results
