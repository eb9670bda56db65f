#include "Store.h"

#include "PostgresStore.h"
#include "SqliteStore.h"

#include <QRegularExpression>

namespace kavoret::server {

Result<std::unique_ptr<Store>> openStore(const QString& database, const StoreOptions& options) {
    if (database.trimmed().isEmpty())
        return Error{QStringLiteral("--database: empty")};
    if (database.startsWith(QStringLiteral("postgresql://")) ||
        database.startsWith(QStringLiteral("postgres://"))) {
        Result<std::unique_ptr<PostgresStore>> store = PostgresStore::open(database, options);
        if (!store)
            return store.error();
        return std::unique_ptr<Store>(std::move(store).value());
    }
    Result<std::unique_ptr<SqliteStore>> store = SqliteStore::open(database);
    if (!store)
        return store.error();
    return std::unique_ptr<Store>(std::move(store).value());
}

QString databaseForMessages(const QString& database) {
    const QString hidden = QStringLiteral("***");
    QString text = database;

    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        const qsizetype start = scheme + 3;
        qsizetype query = text.indexOf(u'?', start);
        // scheme://user:password@host/…: the user information ends at the last
        // "@" before the query, as a password may hold "@" or "/".
        const qsizetype end = query < 0 ? text.size() : query;
        const qsizetype at = end > start ? text.lastIndexOf(u'@', end - 1) : -1;
        if (at >= start) {
            const qsizetype colon = text.indexOf(u':', start);
            if (colon >= 0 && colon < at) {
                text.replace(colon + 1, at - colon - 1, hidden);
                query = text.indexOf(u'?', start);
            }
        }
        // …?password=…: libpq decodes the parameter names too.
        if (query >= 0) {
            QStringList parameters = text.mid(query + 1).split(u'&');
            for (QString& parameter : parameters) {
                const qsizetype equals = parameter.indexOf(u'=');
                const QString name = QString::fromUtf8(
                    QByteArray::fromPercentEncoding(parameter.left(equals).toUtf8()));
                if (equals >= 0 &&
                    name.trimmed().compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0)
                    parameter = parameter.left(equals + 1) + hidden;
            }
            text = text.left(query + 1) + parameters.join(u'&');
        }
        return text;
    }

    // host=… password='…' …: a value is quoted or ends at a blank; a backslash
    // takes the next character as it is.
    static const QRegularExpression keyValue(
        QStringLiteral("(^|\\s)(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|(?:\\\\.|[^\\s\\\\])*)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(keyValue, QStringLiteral("\\1\\2") + hidden);
    return text;
}

} // namespace kavoret::server
