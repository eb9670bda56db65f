#pragma once

#include "HttpServer.h"
#include "Programs.h"
#include "RankingService.h"
#include "Store.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kavoret::test {

// A PostgreSQL cluster of its own in a temporary folder, started with Debian's
// initdb and pg_ctl as an unprivileged user and reached only through a Unix
// socket in that folder. Stopped by the destructor.
class PostgresCluster {
public:
    PostgresCluster() = default;
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The folder of initdb and pg_ctl; empty when the postgresql package is missing.
    static QString toolFolder();

    bool start(QString& problem);
    // Stops the cluster (ending every connection) and starts it again.
    bool restart(QString& problem);
    // A new empty database on the cluster, as a connection URI.
    QString createDatabase(QString& problem);

private:
    bool runTool(const QString& tool, const QStringList& arguments, QString& problem);

    QTemporaryDir folder_;
    QString tools_;
    bool running_ = false;
    int databases_ = 0;
};

enum class Backend { Sqlite, Postgres };
// The database the server tests run on: PostgreSQL when KAVORET_TEST_STORE is
// "postgres", SQLite otherwise.
Backend backendUnderTest();
QString backendName(Backend backend);

struct HttpAnswer {
    int status = 0; // 0 when no answer came
    QByteArray body;
};
// One GET to the loopback port, the target sent exactly as given.
HttpAnswer httpGet(int port, const std::string& target);

// The ranking server on 127.0.0.1 at a port the system chooses, on a fresh
// database of the backend under test, with a clock of its own: a date and
// time set by the test, and a monotonic count that moves only when told.
class ServerFixture {
public:
    ServerFixture();
    ~ServerFixture();
    ServerFixture(const ServerFixture&) = delete;
    ServerFixture& operator=(const ServerFixture&) = delete;

    // Starts on a new database; skip is set when PostgreSQL is not installed.
    // With schools the server answers only under their tokens.
    bool start(const server::Programs& programs, QString& problem, bool& skip,
               const server::Schools* schools = nullptr);
    void stop();

    // The HTTP limits of the next start().
    void setLimits(const server::HttpLimits& limits) { limits_ = limits; }

    server::Store& store() { return *store_; }
    // The database of the running server: an SQLite file or a PostgreSQL URI.
    QString database() const { return database_; }
    int port() const { return port_; }
    QString address() const;
    QStringList log() const;
    void setToday(const QDate& today);
    void setNow(const QDateTime& now);
    void advanceMs(qint64 ms);
    // The cluster of a PostgreSQL fixture, none for SQLite.
    PostgresCluster* cluster() { return cluster_.get(); }
    Backend backend() const { return backend_; }

private:
    Backend backend_;
    QTemporaryDir sqliteFolder_;
    std::unique_ptr<PostgresCluster> cluster_;
    int databases_ = 0;
    server::Programs programs_;
    server::HttpLimits limits_;
    QString database_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::RankingService> service_;
    std::unique_ptr<server::HttpServer> http_;
    int port_ = -1;
    mutable QMutex mutex_;
    QStringList log_;
    QDateTime now_{QDate(2024, 5, 3), QTime(10, 0)};
    qint64 elapsedMs_ = 0;
};

} // namespace kavoret::test
