#pragma once

#include "frame/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace kavoret::server {

// One school the server serves: its number as its computers send it
// ("JukuNo"), the token on every computer of the school, the teachers' token
// (never on a student's computer) and the name the pages show.
struct School {
    QString number;
    QString token;
    QString teacherToken;
    QString name;
};

// The schools of the --schools file. With it the server answers only under
// "/<token>/benkyouRanking/…", and only for the token's school.
//
// The file is UTF-8 text, one school a line: number, token, teacher token and
// name (the rest of the line), separated by blanks or tabs. Blank lines and
// lines starting with "#" are skipped.
class Schools {
public:
    // Tokens are written into addresses as they are, so they are made of
    // letters, digits and "-", "_", "." and "~"; they must be long enough that
    // no one guesses one.
    static constexpr qsizetype kMinTokenLength = 16;
    static constexpr qsizetype kMaxTokenLength = 128;
    static constexpr qsizetype kMaxNumberLength = 10;
    static constexpr qsizetype kMaxNameLength = 64;

    static Result<Schools> load(const QString& path);
    // fileName names the file in messages.
    static Result<Schools> parse(const QByteArray& text, const QString& fileName);

    // The school whose (student) token this is; a teacher token is not one.
    const School* byToken(const QString& token) const;
    // The school whose teacher token this is.
    const School* byTeacherToken(const QString& token) const;
    const School* byNumber(const QString& number) const;
    const std::vector<School>& all() const { return schools_; }

private:
    std::vector<School> schools_;
    // Looked up by a digest of the token, so a lookup's time tells nothing
    // about how much of a guessed token is right.
    QHash<QByteArray, std::size_t> byToken_;
    QHash<QByteArray, std::size_t> byTeacherToken_;
    QHash<QString, std::size_t> byNumber_;
};

// Whether a server listening on host can be reached from other computers:
// anything but a loopback address (127.0.0.0/8, ::1, "localhost").
bool reachableFromOtherComputers(const QString& host);

} // namespace kavoret::server
