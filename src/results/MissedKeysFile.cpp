#include "results/MissedKeysFile.h"

#include "frame/LevelStudentTable.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kavoret::results {
namespace {

// Counts beyond this are no run's: a line holding them is not read.
constexpr int kMaxCount = 1000000;
constexpr long long kReadChunk = 64 * 1024;

bool plainCharacter(char16_t code) {
    return code > 0x20 && code < 0x7F && code != u',' && code != u'=' && code != u'%' &&
           code != u'"';
}

void appendTwoDigits(QByteArray& out, int value) {
    out.append(char('0' + value / 10));
    out.append(char('0' + value % 10));
}

// A whole number of digits only, at most maxValue; -1 otherwise.
int digitsValue(std::string_view text, int maxValue) {
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= maxValue ? value : -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QDate parseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return {};
    const int year = digitsValue(text.substr(0, 4), 9999);
    const int month = digitsValue(text.substr(5, 2), 12);
    const int day = digitsValue(text.substr(8, 2), 31);
    if (year < 1 || month < 1 || day < 1)
        return {};
    return QDate(year, month, day); // invalid for a day the month lacks
}

int parseClock(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return -1;
    const int h = digitsValue(text.substr(0, 2), 23);
    const int m = digitsValue(text.substr(3, 2), 59);
    const int s = digitsValue(text.substr(6, 2), 59);
    if (h < 0 || m < 0 || s < 0)
        return -1;
    return h * 3600 + m * 60 + s;
}

std::optional<QChar> parseCharacter(std::string_view text) {
    if (text.size() == 1) {
        const auto code = static_cast<char16_t>(static_cast<unsigned char>(text[0]));
        if (!plainCharacter(code))
            return std::nullopt;
        return QChar(code);
    }
    if (text.size() != 5 || text[0] != '%')
        return std::nullopt;
    int code = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        code = code * 16 + digit;
    }
    // Written escaped only when it must be: one way to write each character.
    if (plainCharacter(static_cast<char16_t>(code)))
        return std::nullopt;
    return QChar(static_cast<char16_t>(code));
}

// Splits off the next field up to a comma.
std::string_view nextField(std::string_view& rest, bool& more) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        more = false;
        const std::string_view field = rest;
        rest = {};
        return field;
    }
    more = true;
    const std::string_view field = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    return field;
}

// The level of a line, read before the rest is decoded; -1 when the line has
// no level where one belongs.
int levelOfLine(std::string_view line) {
    // "yyyy-MM-dd,HH:mm:ss," is 20 characters.
    if (line.size() < 21 || line[10] != ',' || line[19] != ',')
        return -1;
    std::string_view rest = line.substr(20);
    bool more = false;
    return digitsValue(nextField(rest, more), kMaxLevel);
}

std::optional<KeyRun> parseLine(std::string_view line) {
    KeyRun run;
    bool more = true;
    std::string_view rest = line;
    run.day = parseDay(nextField(rest, more));
    if (!run.day.isValid() || !more)
        return std::nullopt;
    run.clockSeconds = parseClock(nextField(rest, more));
    if (run.clockSeconds < 0 || !more)
        return std::nullopt;
    run.level = digitsValue(nextField(rest, more), kMaxLevel);
    if (run.level < 1)
        return std::nullopt;
    while (more) {
        const std::string_view item = nextField(rest, more);
        const std::size_t equals = item.find('=', 1);
        const std::size_t slash = item.find('/');
        if (equals == std::string_view::npos || slash == std::string_view::npos || slash < equals)
            return std::nullopt;
        const std::optional<QChar> character = parseCharacter(item.substr(0, equals));
        const int errors = digitsValue(item.substr(equals + 1, slash - equals - 1), kMaxCount);
        const int presses = digitsValue(item.substr(slash + 1), kMaxCount);
        if (!character || errors < 0 || presses < 1 || errors > presses)
            return std::nullopt;
        // In character order, each character once.
        if (!run.counts.empty() && !(run.counts.back().character < *character))
            return std::nullopt;
        run.counts.push_back({*character, errors, presses});
    }
    return run;
}

std::string_view view(QByteArrayView bytes) {
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// A line as it ends in the file: CR LF, or LF alone from an editor; without
// the end it is not a line of the file.
std::string_view withoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

QString unreadable(const QString& path, int number) {
    return QStringLiteral("ミスキーのファイル「%1」を読めません: %2")
        .arg(path, describeSystemError(number));
}

} // namespace

QString missedKeysFileName(int student) {
    return QStringLiteral("ミスキー") + QString::number(student) + QStringLiteral(".txt");
}

QByteArray keyRunLine(const KeyRun& run) {
    QByteArray line;
    line.reserve(24 + 8 * static_cast<qsizetype>(run.counts.size()));
    line += QByteArray::number(run.day.year()).rightJustified(4, '0');
    line += '-';
    appendTwoDigits(line, run.day.month());
    line += '-';
    appendTwoDigits(line, run.day.day());
    line += ',';
    appendTwoDigits(line, run.clockSeconds / 3600 % 24);
    line += ':';
    appendTwoDigits(line, run.clockSeconds / 60 % 60);
    line += ':';
    appendTwoDigits(line, run.clockSeconds % 60);
    line += ',';
    line += QByteArray::number(run.level);
    for (const KeyCount& count : run.counts) {
        line += ',';
        const char16_t code = count.character.unicode();
        if (plainCharacter(code)) {
            line += static_cast<char>(code);
        } else {
            line += '%';
            line += QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
        }
        line += '=';
        line += QByteArray::number(count.errors);
        line += '/';
        line += QByteArray::number(count.presses);
    }
    line += "\r\n";
    return line;
}

std::optional<KeyRun> parseKeyRunLine(QByteArrayView line) {
    return parseLine(view(line));
}

std::optional<FileFailure> appendKeyRun(const QString& path, const KeyRun& run, EventWait& wait) {
    return appendLine(path, keyRunLine(run), wait);
}

bool KeyRunFilter::keeps(const KeyRun& run) const {
    if (level != 0 && run.level != level)
        return false;
    if (from.isValid() && run.day < from)
        return false;
    if (to.isValid() && run.day > to)
        return false;
    return true;
}

KeyRunsRead parseKeyRuns(QByteArrayView bytes, const KeyRunFilter& filter) {
    KeyRunsRead read;
    std::string_view rest = view(bytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            ++read.skippedLines; // torn: the write was cut short
            break;
        }
        const std::string_view line = withoutCarriageReturn(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        if (line.empty())
            continue;
        if (filter.level != 0 && levelOfLine(line) != filter.level) {
            if (levelOfLine(line) < 0)
                ++read.skippedLines;
            continue;
        }
        std::optional<KeyRun> run = parseLine(line);
        if (!run) {
            ++read.skippedLines;
            continue;
        }
        if (filter.keeps(*run))
            read.runs.push_back(std::move(*run));
    }
    return read;
}

KeyRunsRead readKeyRuns(const QString& path, const KeyRunFilter& filter) {
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        KeyRunsRead read;
        read.error = QStringLiteral("ミスキーのファイル「%1」を読めません: %2")
                         .arg(path, file.errorString());
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        KeyRunsRead read;
        read.error = QStringLiteral("ミスキーのファイル「%1」を読めません: %2")
                         .arg(path, file.errorString());
        return read;
    }
    return parseKeyRuns(bytes, filter);
}

KeyTotals newestKeyTotalsFrom(const ReadAt& readAt, long long size, int level, int count,
                              long long chunk) {
    KeyTotals result;
    if (size <= 0 || count <= 0)
        return result;
    chunk = std::max<long long>(chunk, 1);
    // pending holds the bytes [position, end of the unread lines): every whole
    // line in it ends with "\n"; its start may be the middle of a line.
    QByteArray pending;
    long long position = size;
    bool lastChecked = false;
    while (result.runs < count) {
        if (position > 0) {
            const long long begin = std::max<long long>(0, position - chunk);
            QByteArray piece(static_cast<qsizetype>(position - begin), Qt::Uninitialized);
            long long got = 0;
            while (got < piece.size()) {
                const long long n = readAt(piece.data() + got, piece.size() - got, begin + got);
                if (n < 0) {
                    result.error = QString::fromLocal8Bit(std::strerror(errno));
                    return result;
                }
                if (n == 0)
                    break;
                got += n;
            }
            if (got < piece.size()) {
                // The file shrank under the reader: what was read is not a whole line.
                result.error = describeSystemError(EIO);
                return result;
            }
            pending.prepend(piece);
            position = begin;
        }
        if (!lastChecked) {
            lastChecked = true;
            // The bytes after the last line end: a line whose write was cut short.
            const qsizetype lastEnd = pending.lastIndexOf('\n');
            if (lastEnd < 0 && position > 0) {
                lastChecked = false; // no line end yet: read further back
                continue;
            }
            if (lastEnd + 1 < pending.size()) {
                ++result.skippedLines;
                pending.truncate(lastEnd + 1);
            }
        }
        // Whole lines from the end of pending, newest first.
        qsizetype end = pending.size(); // just after a line's "\n"
        while (end > 0 && result.runs < count) {
            const qsizetype previous = end >= 2 ? pending.lastIndexOf('\n', end - 2) : -1;
            if (previous < 0 && position > 0)
                break; // the line starts before pending: read further back
            const qsizetype start = previous + 1;
            const std::string_view line = withoutCarriageReturn(std::string_view(
                pending.constData() + start, static_cast<std::size_t>(end - 1 - start)));
            end = start;
            if (line.empty())
                continue;
            const int lineLevel = levelOfLine(line);
            if (lineLevel < 0) {
                ++result.skippedLines;
                continue;
            }
            if (lineLevel != level)
                continue;
            const std::optional<KeyRun> run = parseLine(line);
            if (!run) {
                ++result.skippedLines;
                continue;
            }
            addKeyCounts(result.totals, run->counts);
            ++result.runs;
        }
        pending.truncate(end);
        if (position == 0 && (end == 0 || result.runs >= count))
            break;
    }
    return result;
}

KeyTotals newestKeyTotals(const QString& path, int level, int count) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        KeyTotals result;
        if (errno != ENOENT)
            result.error = unreadable(path, errno);
        return result;
    }
    struct stat status {};
    KeyTotals result;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        result.error = unreadable(path, S_ISDIR(status.st_mode) ? EISDIR : errno);
    } else {
        result = newestKeyTotalsFrom(
            [fd](char* buffer, long long length, long long offset) -> long long {
                ssize_t got;
                do {
                    got = ::pread(fd, buffer, static_cast<std::size_t>(length),
                                  static_cast<off_t>(offset));
                } while (got < 0 && errno == EINTR);
                return got;
            },
            status.st_size, level, count, kReadChunk);
        if (!result.error.isEmpty())
            result.error =
                QStringLiteral("ミスキーのファイル「%1」を読めません: %2").arg(path, result.error);
    }
    ::close(fd);
    return result;
}

std::vector<KeyCounts> totalsByLevel(const std::vector<KeyRun>& runs, int levelCount) {
    std::vector<KeyCounts> totals(static_cast<std::size_t>(std::max(levelCount, 0) + 1));
    for (const KeyRun& run : runs) {
        if (run.level >= 1 && run.level <= levelCount)
            addKeyCounts(totals[static_cast<std::size_t>(run.level)], run.counts);
    }
    return totals;
}

} // namespace kavoret::results
