#include "Schools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace kavoret::server {

namespace {

QByteArray digestOf(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

bool isTokenCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'-' || u == u'_' || u == u'.' || u == u'~';
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The next field of a line from position at: the characters up to the next
// blank; at moves past the blanks that follow.
QString nextField(const QString& line, qsizetype& at) {
    const qsizetype begin = at;
    while (at < line.size() && !isBlank(line[at]))
        ++at;
    const QString field = line.mid(begin, at - begin);
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return field;
}

} // namespace

Result<Schools> Schools::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString())};
    return parse(file.readAll(), path);
}

Result<Schools> Schools::parse(const QByteArray& text, const QString& fileName) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return Error{QStringLiteral("%1: is not UTF-8 text").arg(fileName)};

    Schools schools;
    // Where each number and token was first seen, for the message about a repeat.
    QHash<QString, qsizetype> numberLines;
    QHash<QByteArray, qsizetype> tokenLines;
    const QStringList lines = decoded.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines[index];
        if (index == 0 && line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype lineNumber = index + 1;
        const auto problem = [&](const QString& what) {
            return Error{QStringLiteral("%1: line %2: %3").arg(fileName).arg(lineNumber).arg(what)};
        };

        qsizetype at = 0;
        School school;
        school.number = nextField(line, at);
        school.token = nextField(line, at);
        school.teacherToken = nextField(line, at);
        school.name = line.mid(at).trimmed();
        if (school.name.isEmpty())
            return problem(QStringLiteral(
                "expected school number, token, teacher token and name, separated by blanks"));

        bool digits = !school.number.isEmpty() && school.number.size() <= kMaxNumberLength;
        for (QChar c : school.number)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            return problem(QStringLiteral("school number \"%1\" is not a number of 1 to %2 digits")
                               .arg(school.number)
                               .arg(kMaxNumberLength));
        if (const auto first = numberLines.constFind(school.number); first != numberLines.cend())
            return problem(QStringLiteral("school number %1 is listed twice (first on line %2)")
                               .arg(school.number)
                               .arg(first.value()));

        // A token is never repeated in a message: the file is the only place it is written.
        const std::pair<const QString*, QString> tokens[] = {
            {&school.token, QStringLiteral("token")},
            {&school.teacherToken, QStringLiteral("teacher token")}};
        for (const auto& [token, what] : tokens) {
            if (token->size() < kMinTokenLength || token->size() > kMaxTokenLength)
                return problem(QStringLiteral("the %1 has %2 characters; it needs %3 to %4 "
                                              "(make one with: openssl rand -hex 16)")
                                   .arg(what)
                                   .arg(token->size())
                                   .arg(kMinTokenLength)
                                   .arg(kMaxTokenLength));
            for (QChar c : *token) {
                if (!isTokenCharacter(c))
                    return problem(QStringLiteral("the %1 may hold only letters, digits and "
                                                  "\"-\", \"_\", \".\", \"~\"")
                                       .arg(what));
            }
            const QByteArray digest = digestOf(*token);
            if (const auto first = tokenLines.constFind(digest); first != tokenLines.cend())
                return problem(QStringLiteral("the %1 is already used on line %2; every token "
                                              "must be different")
                                   .arg(what)
                                   .arg(first.value()));
            tokenLines.insert(digest, lineNumber);
        }

        if (school.name.size() > kMaxNameLength)
            return problem(
                QStringLiteral("the name is longer than %1 characters").arg(kMaxNameLength));
        for (QChar c : school.name) {
            if (c.category() == QChar::Other_Control)
                return problem(QStringLiteral("the name holds a control character"));
        }

        numberLines.insert(school.number, lineNumber);
        const std::size_t position = schools.schools_.size();
        schools.byToken_.insert(digestOf(school.token), position);
        schools.byTeacherToken_.insert(digestOf(school.teacherToken), position);
        schools.byNumber_.insert(school.number, position);
        schools.schools_.push_back(std::move(school));
    }
    if (schools.schools_.empty())
        return Error{QStringLiteral("%1: lists no school").arg(fileName)};
    return schools;
}

const School* Schools::byToken(const QString& token) const {
    const auto found = byToken_.constFind(digestOf(token));
    return found == byToken_.cend() ? nullptr : &schools_[found.value()];
}

const School* Schools::byTeacherToken(const QString& token) const {
    const auto found = byTeacherToken_.constFind(digestOf(token));
    return found == byTeacherToken_.cend() ? nullptr : &schools_[found.value()];
}

const School* Schools::byNumber(const QString& number) const {
    const auto found = byNumber_.constFind(number);
    return found == byNumber_.cend() ? nullptr : &schools_[found.value()];
}

bool reachableFromOtherComputers(const QString& host) {
    QString address = host;
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    if (address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    const QByteArray text = address.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) != 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return false;
        return !(IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    // A name other than localhost may stand for any address.
    return true;
}

} // namespace kavoret::server
