#include "results/ResultsFile.h"

#include "results/ResultsFileIo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavoret::results {
namespace {

// What another copy of the program holding the file looks like, step by step;
// only these are waited out. Any other error is reported at once: waiting
// cannot cure it.
//
// Opening: a share refusing a file that another computer holds open without
// sharing ("busy"). "Permission denied" here comes from the file's or the
// folder's modes, never from another copy.
bool heldWhenOpening(int number) {
    return number == EBUSY;
}

// Locking: the lock is held (POSIX allows either EACCES or EAGAIN for it), or
// the share is busy. Reading or writing the open file: its modes were checked
// when it was opened, so a refusal is a range another computer has locked
// (which shares report as EACCES) or a busy share.
bool heldWhenLocked(int number) {
    return number == EACCES || number == EAGAIN || number == EWOULDBLOCK || number == EBUSY;
}

FileFailure failure(int number) {
    return FileFailure{false, number, describeSystemError(number)};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_); // also releases this process's locks on the file
    }
    int get() const { return fd_; }
    void reset(int fd) { fd_ = fd; }

private:
    int fd_;
};

struct CallResult {
    long long value = -1;
    int error = 0;
    bool ok() const { return value >= 0; }
};

// Repeats one system call while it fails with an error that `shared` says
// another copy causes, waiting a second each time; an interrupted call is
// repeated at once.
template <typename Call>
CallResult retryWhileShared(Call call, bool (*shared)(int), EventWait& wait) {
    for (;;) {
        const long long value = call();
        if (value >= 0)
            return {value, 0};
        const int error = errno;
        if (error == EINTR)
            continue;
        if (!shared(error))
            return {-1, error};
        wait.waitProcessingEvents(kSharingRetryMs);
    }
}

bool setWholeFileLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end of the file, however far it grows
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

} // namespace

QString describeSystemError(int number) {
    switch (number) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダが見つかりません。");
    case ENOTDIR:
        return QStringLiteral("パスの途中がフォルダではありません。");
    case EISDIR:
        return QStringLiteral("ファイルではなくフォルダです。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EROFS:
        return QStringLiteral("読み取り専用のため書き込めません。");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが起きました。");
    case ENOLCK:
        return QStringLiteral("ファイルをロックできません。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます。");
    default:
        return QString::fromLocal8Bit(std::strerror(number));
    }
}

namespace {

// Where the bytes go in the locked file of this size: the offset to write at.
// Any bytes after the written ones are cut off (a torn tail longer than them).
using WritePlace = off_t (*)(int fd, off_t size);

// Opens (creating) the file, holds the whole-file lock from choosing the
// place to writing, writes the bytes there, flushes them to disk and unlocks.
std::optional<FileFailure> appendLocked(const QString& path, const char* data, std::size_t length,
                                        WritePlace place, EventWait& wait) {
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor file;
    CallResult opened = retryWhileShared(
        [&] {
            return static_cast<long long>(
                ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        },
        heldWhenOpening, wait);
    if (!opened.ok())
        return failure(opened.error);
    file.reset(static_cast<int>(opened.value));

    // Held from positioning to writing, so two appends never pick the same place.
    CallResult locked = retryWhileShared(
        [&] { return setWholeFileLock(file.get(), F_WRLCK) ? 0LL : -1LL; }, heldWhenLocked, wait);
    if (!locked.ok())
        return failure(locked.error);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return failure(errno);
    const off_t offset = place(file.get(), status.st_size);
    if (offset < 0)
        return failure(errno);

    std::size_t written = 0;
    while (written < length) {
        CallResult wrote = retryWhileShared(
            [&] {
                return static_cast<long long>(::pwrite(file.get(), data + written, length - written,
                                                       offset + static_cast<off_t>(written)));
            },
            heldWhenLocked, wait);
        if (!wrote.ok())
            return failure(wrote.error);
        if (wrote.value == 0)
            return failure(EIO);
        written += static_cast<std::size_t>(wrote.value);
    }
    const off_t end = offset + static_cast<off_t>(length);
    if (end < status.st_size && ::ftruncate(file.get(), end) != 0)
        return failure(errno);

    // On disk before another copy may read or append after it. A file system
    // that cannot sync (EINVAL) has nothing more to flush.
    int synced;
    do {
        synced = ::fdatasync(file.get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0 && errno != EINVAL)
        return failure(errno);

    setWholeFileLock(file.get(), F_UNLCK);
    return std::nullopt;
}

// After the last whole record: a partial record is overwritten, never cut.
off_t afterLastRecord(int, off_t size) {
    return (size / kRecordSize) * kRecordSize;
}

// After the last line end: a last line without its end (a write cut short) is
// replaced by the new line.
off_t afterLastLineEnd(int fd, off_t size) {
    constexpr off_t kChunk = 4096;
    char buffer[kChunk];
    off_t end = size;
    while (end > 0) {
        const off_t begin = std::max<off_t>(0, end - kChunk);
        const auto length = static_cast<std::size_t>(end - begin);
        ssize_t got;
        do {
            got = ::pread(fd, buffer, length, begin);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return -1;
        if (static_cast<std::size_t>(got) < length)
            return size; // shorter than it was a moment ago: leave it as it is
        for (off_t at = end - begin; at > 0; --at) {
            if (buffer[at - 1] == '\n')
                return begin + at;
        }
        end = begin;
    }
    return 0;
}

} // namespace

std::optional<FileFailure> appendRecord(const QString& path, const ResultRecord& record,
                                        EventWait& wait) {
    const RecordBytes bytes = encodeRecord(record);
    return appendLocked(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                        afterLastRecord, wait);
}

std::optional<FileFailure> appendLine(const QString& path, const QByteArray& line,
                                      EventWait& wait) {
    return appendLocked(path, line.constData(), static_cast<std::size_t>(line.size()),
                        afterLastLineEnd, wait);
}

namespace detail {

OpenedForReading openForReading(const QString& path, EventWait& wait) {
    OpenedForReading result;
    const QByteArray name = QFile::encodeName(path);
    for (int failures = 1;; ++failures) {
        CallResult opened = retryWhileShared(
            [&] { return static_cast<long long>(::open(name.constData(), O_RDONLY | O_CLOEXEC)); },
            heldWhenOpening, wait);
        if (opened.ok()) {
            result.fd = static_cast<int>(opened.value);
            break;
        }
        if (opened.error != ENOENT && opened.error != ENOTDIR) {
            result.failure = failure(opened.error);
            return result;
        }
        // No results yet: the first append creates the file.
        if (opened.error == ENOENT && QFileInfo(path).absoluteDir().exists()) {
            result.missing = true;
            return result;
        }
        if (failures >= kNotFoundAttempts) {
            result.failure = failure(opened.error);
            result.failure->notFound = true;
            return result;
        }
        wait.waitProcessingEvents(kNotFoundRetryMs);
    }
    struct stat status {};
    if (::fstat(result.fd, &status) != 0) {
        result.failure = failure(errno);
    } else if (S_ISDIR(status.st_mode)) {
        result.failure = failure(EISDIR);
        result.failedAtRecord = 1;
    } else {
        result.size = status.st_size;
        result.device = static_cast<unsigned long long>(status.st_dev);
        result.inode = static_cast<unsigned long long>(status.st_ino);
    }
    if (result.failure) {
        ::close(result.fd);
        result.fd = -1;
    }
    return result;
}

void closeFile(int fd) {
    if (fd >= 0)
        ::close(fd);
}

std::optional<FileFailure> readBytesAt(int fd, long long offset, QByteArray& buffer,
                                       EventWait& wait, long long& got) {
    got = 0;
    while (got < buffer.size()) {
        CallResult read = retryWhileShared(
            [&] {
                return static_cast<long long>(::pread(fd, buffer.data() + got,
                                                      static_cast<std::size_t>(buffer.size() - got),
                                                      static_cast<off_t>(offset + got)));
            },
            heldWhenLocked, wait);
        if (!read.ok())
            return failure(read.error);
        if (read.value == 0)
            break; // the file is shorter than it was a moment ago
        got += read.value;
    }
    return std::nullopt;
}

void readNewestFrom(int fd, long long end, EventWait& wait, int cap,
                    const std::function<bool(const ResultRecord&)>& kept, RecordsRead& result) {
    int keptCount = 0;
    std::vector<ResultRecord> newestFirst;
    QByteArray buffer;
    while (end > 0 && keptCount < cap) {
        // Enough records to reach the cap if all are kept, read in one go.
        const long long count = std::min<long long>(end, std::max(cap - keptCount, 1024));
        const long long first = end - count;
        buffer.resize(static_cast<qsizetype>(count * kRecordSize));
        long long got = 0;
        if (auto failed = readBytesAt(fd, first * kRecordSize, buffer, wait, got)) {
            result.failure = failed;
            result.failedAtRecord = first + got / kRecordSize + 1;
            return;
        }
        // Decoded newest first straight from the bytes read.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.constData());
        if (newestFirst.empty())
            newestFirst.reserve(static_cast<std::size_t>(got / kRecordSize));
        for (long long at = got / kRecordSize; at > 0 && keptCount < cap; --at) {
            newestFirst.push_back(decodeRecord(std::span<const std::uint8_t, kRecordSize>(
                bytes + (at - 1) * kRecordSize, static_cast<std::size_t>(kRecordSize))));
            if (kept(newestFirst.back()))
                ++keptCount;
        }
        end = first;
    }
    // The records move into the result, oldest first: no second copy of them.
    std::reverse(newestFirst.begin(), newestFirst.end());
    result.records = std::move(newestFirst);
}

} // namespace detail

RecordsRead readNewestRecords(const QString& path, EventWait& wait, int cap,
                              bool (*kept)(const ResultRecord&)) {
    RecordsRead result;
    detail::OpenedForReading opened = detail::openForReading(path, wait);
    if (opened.failure) {
        result.failure = opened.failure;
        result.failedAtRecord = opened.failedAtRecord;
        return result;
    }
    if (opened.missing)
        return result;
    FileDescriptor file(opened.fd);
    detail::readNewestFrom(file.get(), opened.size / kRecordSize, wait, cap, kept, result);
    return result;
}

} // namespace kavoret::results
