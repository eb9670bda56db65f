// kavoret-ranking-server: the family's ranking server, for a school or a family
// that runs its own. See the README for the options and the programs file.

#include "HttpServer.h"
#include "Programs.h"
#include "RankingService.h"
#include "Schools.h"
#include "Store.h"

#include <QDate>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>

using namespace kavoret;
using namespace kavoret::server;

namespace {

const char* const kUsage =
    "usage: kavoret-ranking-server --listen HOST:PORT --database DB [--programs FILE]\n"
    "                              [--max-connections-per-address N] [--schools FILE]\n"
    "  --listen HOST:PORT  address to serve on; port 0 takes a free port\n"
    "  --database DB       an SQLite file (created when missing) or a postgresql:// URI\n"
    "  --programs FILE     reference times and clear points per program and level\n"
    "  --max-connections-per-address N\n"
    "                      connections one client address may hold open (0: no limit)\n"
    "  --schools FILE      the schools served and their tokens; without it anyone\n"
    "                      who reaches the server can write\n";

// A stop asked for by signal must end the program within this time, whatever
// it is doing (opening a database, answering requests).
constexpr auto kStopDeadline = std::chrono::milliseconds(4500);
// A start that has not reached serving when the signal comes is given up
// after this, even while it still waits for its database.
constexpr auto kStartGiveUp = std::chrono::milliseconds(1000);

std::mutex logMutex;
// The request lines of a batch, written at once when the batch ends.
QByteArray waitingLog;

void writeWaitingLog() {
    std::fwrite(waitingLog.constData(), 1, static_cast<std::size_t>(waitingLog.size()), stderr);
    std::fflush(stderr);
    waitingLog.clear();
}

void logLine(const QString& line) {
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::lock_guard lock(logMutex);
    waitingLog += bytes;
    writeWaitingLog();
}

// A request's line: kept until the batch ends (flushRequestLog), so a busy
// server writes its log in one call per batch rather than one per request.
void logRequestLine(const QString& line) {
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::lock_guard lock(logMutex);
    waitingLog += bytes;
    if (waitingLog.size() >= 64 * 1024)
        writeWaitingLog();
}

void flushRequestLog() {
    std::lock_guard lock(logMutex);
    if (!waitingLog.isEmpty())
        writeWaitingLog();
}

int usageError(const QString& problem) {
    logLine(QStringLiteral("kavoret-ranking-server: ") + problem);
    std::fputs(kUsage, stderr);
    return 2;
}

struct Options {
    QString listen;
    QString database;
    QString programs;
    QString perAddress;
    QString schools;
};

// SIGINT and SIGTERM are taken by a thread of their own from the start on,
// every other thread keeps them blocked. A signal before serving makes the
// start give up at its next step, or after kStartGiveUp when that step is
// still waiting (for the database); nothing is under way then. A signal while
// serving stops the server, which answers the requests under way; past
// kStopDeadline the process ends at once.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        watcher_ = std::thread([this] { watch(); });
    }
    ~StopSignals() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            server_ = nullptr;
        }
        finished_.notify_all();
        // Wakes the watcher when no signal came; it is blocked, so only sigwait sees it.
        pthread_kill(watcher_.native_handle(), SIGTERM);
        watcher_.join();
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() {
        std::lock_guard lock(mutex_);
        return requested_;
    }
    // The server a signal stops from now on (nullptr: none any more).
    void serve(HttpServer* server) {
        std::lock_guard lock(mutex_);
        server_ = server;
        if (server_ && requested_)
            server_->stop();
    }

private:
    void watch() {
        int received = 0;
        sigwait(&signals_, &received);
        std::unique_lock lock(mutex_);
        if (done_)
            return;
        requested_ = true;
        logLine(QStringLiteral("kavoret-ranking-server: stopping (%1)")
                    .arg(QLatin1String(received == SIGINT ? "SIGINT" : "SIGTERM")));
        if (server_)
            server_->stop();
        const auto isDone = [this] { return done_; };
        if (finished_.wait_for(lock, kStartGiveUp, isDone))
            return;
        if (!server_) {
            // Still opening the database: nothing is under way that could be lost.
            logLine(QStringLiteral("kavoret-ranking-server: stopped"));
            std::_Exit(0);
        }
        if (!finished_.wait_for(lock, kStopDeadline - kStartGiveUp, isDone)) {
            logLine(QStringLiteral("kavoret-ranking-server: requests still under way after "
                                   "%1 ms; ending now")
                        .arg(kStopDeadline.count()));
            std::_Exit(1);
        }
    }

    sigset_t signals_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool requested_ = false;
    bool done_ = false;
    HttpServer* server_ = nullptr;
    std::thread watcher_;
};

int stoppedEarly() {
    logLine(QStringLiteral("kavoret-ranking-server: stopped"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        QString* target = nullptr;
        QString name = argument;
        QString value;
        bool inlineValue = false;
        if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            inlineValue = true;
        }
        if (name == QStringLiteral("--listen"))
            target = &options.listen;
        else if (name == QStringLiteral("--database"))
            target = &options.database;
        else if (name == QStringLiteral("--programs"))
            target = &options.programs;
        else if (name == QStringLiteral("--max-connections-per-address"))
            target = &options.perAddress;
        else if (name == QStringLiteral("--schools"))
            target = &options.schools;
        if (!target)
            return usageError(QStringLiteral("unknown argument: %1").arg(argument));
        if (!inlineValue) {
            if (i + 1 >= argc)
                return usageError(QStringLiteral("%1 needs a value").arg(name));
            value = QString::fromLocal8Bit(argv[++i]);
        }
        *target = value;
    }
    if (options.listen.isEmpty())
        return usageError(QStringLiteral("--listen is missing"));
    if (options.database.isEmpty())
        return usageError(QStringLiteral("--database is missing"));
    Result<ListenAddress> address = parseListenAddress(options.listen);
    if (!address)
        return usageError(address.error().message);
    HttpLimits limits;
    if (!options.perAddress.isEmpty()) {
        bool ok = false;
        const uint perAddress = options.perAddress.toUInt(&ok);
        if (!ok || perAddress > 1000000 || options.perAddress.startsWith(u'+'))
            return usageError(QStringLiteral("--max-connections-per-address %1: expected a whole "
                                             "number, 0 for no limit")
                                  .arg(options.perAddress));
        limits.connectionsPerAddress = perAddress;
    }

    StopSignals stopSignals;
    Programs programs;
    if (!options.programs.isEmpty()) {
        Result<Programs> loaded = Programs::load(options.programs);
        if (!loaded) {
            logLine(QStringLiteral("kavoret-ranking-server: ") + loaded.error().message);
            return 1;
        }
        programs = std::move(loaded).value();
    }
    // Access per school: the schools file, or an open server that says so.
    std::optional<Schools> schools;
    if (!options.schools.isEmpty()) {
        Result<Schools> loaded = Schools::load(options.schools);
        if (!loaded) {
            logLine(QStringLiteral("kavoret-ranking-server: ") + loaded.error().message);
            return 1;
        }
        schools = std::move(loaded).value();
    } else if (reachableFromOtherComputers(address.value().host)) {
        logLine(QStringLiteral("kavoret-ranking-server: warning: without --schools anyone who can "
                               "reach %1 can write any school's figures; use --schools on a "
                               "shared network")
                    .arg(options.listen));
    }

    if (stopSignals.requested())
        return stoppedEarly();
    logLine(QStringLiteral("kavoret-ranking-server: opening the database %1")
                .arg(databaseForMessages(options.database)));
    Result<std::unique_ptr<Store>> store = openStore(options.database);
    if (!store) {
        logLine(QStringLiteral("kavoret-ranking-server: ") + store.error().message);
        return 1;
    }
    if (stopSignals.requested())
        return stoppedEarly();

    RankingService service(*store.value(), programs, ServiceClock::system(),
                           schools ? &*schools : nullptr);
    HttpServer http(service, logRequestLine, limits, flushRequestLog);
    Result<int> port = http.bind(address.value().host, address.value().port);
    if (!port) {
        logLine(QStringLiteral("kavoret-ranking-server: ") + port.error().message);
        return 1;
    }
    stopSignals.serve(&http);

    const QString host = address.value().host.contains(u':') ? u'[' + address.value().host + u']'
                                                             : address.value().host;
    logLine(QStringLiteral("kavoret-ranking-server: listening on http://%1:%2 (database %3)")
                .arg(host, QString::number(port.value()), databaseForMessages(options.database)));
    const Status served = http.run();
    stopSignals.serve(nullptr);
    if (!served) {
        logLine(QStringLiteral("kavoret-ranking-server: ") + served.error().message);
        return 1;
    }
    logLine(QStringLiteral("kavoret-ranking-server: stopped"));
    return 0;
}
