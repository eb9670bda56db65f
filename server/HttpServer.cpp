#include "HttpServer.h"

#include "RankingService.h"

#include <microhttpd.h>

#include <QDateTime>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kavoret::server {

namespace {

using Clock = std::chrono::steady_clock;

// How much of a path and of a reason goes into a log line.
constexpr qsizetype kMaxLoggedPath = 200;
constexpr qsizetype kMaxLoggedReason = 300;
// Lines waiting for the log beyond this are counted, not kept: a flood of
// requests must not grow the server's memory through its log.
constexpr std::size_t kMaxWaitingLogLines = 10000;
constexpr auto kLogInterval = std::chrono::milliseconds(50);
// Open files needed besides the connections: database files and
// connections, the event threads' epoll and wake-up descriptors, the log.
constexpr rlim_t kReservedFiles = 256;
// Connections the kernel keeps waiting for their accept.
constexpr int kListenBacklog = 4096;
// Messages of the HTTP engine itself (refused connections, broken requests)
// logged per minute at most; the rest are counted.
constexpr int kEngineMessagesPerMinute = 20;
// How much lower the workers' priority is than the event threads' and the
// store's writer's (added to the nice value they start with).
constexpr int kWorkerNice = 5;
// How long answers already made may take to go out once the server stops.
constexpr auto kSendGrace = std::chrono::seconds(2);

const QByteArray kPlainText = "text/plain; charset=utf-8";

// Bytes outside printable ASCII, and "\" (and the blank unless allowed), as
// \xNN, so nothing a client sends can end a log line or pass for another
// field; cut to about limit characters.
QByteArray escapedForLog(const QByteArray& bytes, qsizetype limit, bool blankAllowed) {
    QByteArray out;
    out.reserve(std::min(bytes.size(), limit) + 8);
    for (const char c : bytes) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if ((byte > 0x20 && byte < 0x7f && byte != '\\') || (byte == ' ' && blankAllowed)) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
            out += hex;
        }
    }
    return out;
}

QString addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (address && address->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    } else if (address && address->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        // An IPv4 client of a socket serving both shows as its IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    }
    return QString::fromLatin1(text);
}

// What one log line says about a request.
struct LogEntry {
    QString client;
    QByteArray method;
    QByteArray path;
    int status = 0;          // 0: no answer of ours went out
    qsizetype bytes = 0;     // of the answer's body
    double milliseconds = 0; // from the request line to the end of the answer
    QString reason;
    QString message; // a line of its own instead (the HTTP engine's messages)
};

// Writes log lines on a thread of its own, so a slow log (a full pipe) never
// holds up the threads serving the sockets.
class LogWriter {
public:
    LogWriter(HttpServer::Log log, HttpServer::Flush flush)
        : log_(std::move(log)), flush_(std::move(flush)) {}
    ~LogWriter() { stop(); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void start() {
        if (!log_ || thread_.joinable())
            return;
        quit_ = false;
        thread_ = std::thread([this] { write(); });
    }

    // Writes what is waiting, then ends the thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        waiting_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // The writer looks for lines every kLogInterval rather than being woken
    // for each: under load that saves a thread switch per request.
    void add(LogEntry entry) {
        if (!log_)
            return;
        std::lock_guard lock(mutex_);
        if (lines_.size() >= kMaxWaitingLogLines) {
            ++dropped_;
            return;
        }
        lines_.push_back(std::move(entry));
    }

    // Straight to the log, on the caller's thread (before serving begins).
    void now(const QString& line) {
        if (log_)
            log_(line);
        if (flush_)
            flush_();
    }

private:
    void write() {
        std::unique_lock lock(mutex_);
        for (;;) {
            waiting_.wait_for(lock, kLogInterval, [this] { return quit_; });
            if (lines_.empty() && quit_)
                return;
            std::deque<LogEntry> batch;
            batch.swap(lines_);
            const std::size_t dropped = std::exchange(dropped_, 0);
            if (batch.empty() && dropped == 0)
                continue;
            lock.unlock();
            // The lines of one batch came within kLogInterval of this time.
            const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
            for (const LogEntry& entry : batch)
                log_(format(time, entry));
            if (dropped > 0)
                log_(QStringLiteral("%1 %2 log lines left out: the log could not keep up")
                         .arg(time, QString::number(dropped)));
            // One write for the batch rather than one per request.
            if (flush_)
                flush_();
            lock.lock();
        }
    }

    static QString format(const QString& time, const LogEntry& entry) {
        if (!entry.message.isEmpty())
            return time + u' ' + entry.message;
        QString line =
            QStringLiteral("%1 %2 %3 %4 %5 %6B %7")
                .arg(time, entry.client, QString::fromLatin1(entry.method),
                     QString::fromLatin1(entry.path),
                     entry.status > 0 ? QString::number(entry.status) : QStringLiteral("-"),
                     QString::number(entry.bytes),
                     QString::number(entry.milliseconds, 'f', 1) + QStringLiteral("ms"));
        if (!entry.reason.isEmpty())
            line += QStringLiteral(" (") + entry.reason + u')';
        return line;
    }

    HttpServer::Log log_;
    HttpServer::Flush flush_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<LogEntry> lines_;
    std::size_t dropped_ = 0;
    bool quit_ = false;
    std::thread thread_;
};

enum class Stage {
    Arrived,  // request line read; headers not yet seen
    Accepted, // headers read, a GET without a body
    Working,  // suspended while a worker answers it
    Answered, // our answer is queued
};

// One request, from its request line to the end of its answer.
struct Request {
    MHD_Connection* connection = nullptr;
    Clock::time_point start;
    QByteArray target; // as it arrived: path and query, still percent-encoded
    QString client;
    QByteArray method;
    Stage stage = Stage::Arrived;
    Reply reply; // the worker's answer
    int status = 0;
    qsizetype bytes = 0;
    QString reason;
};

// Raises the soft open-file limit to what the connections need; when the hard
// limit does not allow it, gives the connections that fit and says why.
unsigned fitOpenFileLimit(unsigned connections, QString& note) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return connections;
    const rlim_t needed = static_cast<rlim_t>(connections) + kReservedFiles;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min<rlim_t>(needed, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return connections;
    const rlim_t fitting =
        limit.rlim_cur > kReservedFiles + 16 ? limit.rlim_cur - kReservedFiles : 16;
    note = QStringLiteral("kavoret-ranking-server: the open-file limit (%1) allows %2 "
                          "connections at once, not %3; raise it (ulimit -n, or LimitNOFILE= "
                          "of the service) for more")
               .arg(QString::number(limit.rlim_cur), QString::number(fitting),
                    QString::number(connections));
    return static_cast<unsigned>(fitting);
}

// What the request line and headers take of the connection's memory: their
// text and a record for each header and query parameter.
std::size_t headerSectionSize(MHD_Connection* connection, const Request& request) {
    std::size_t bytes = static_cast<std::size_t>(request.target.size());
    const auto count = [](void* cls, MHD_ValueKind, const char* key,
                          const char* value) -> MHD_Result {
        constexpr std::size_t kRecord = 48; // the engine's list entry for one value
        *static_cast<std::size_t*>(cls) +=
            std::strlen(key) + (value ? std::strlen(value) : 0) + kRecord;
        return MHD_YES;
    };
    MHD_get_connection_values(connection,
                              static_cast<MHD_ValueKind>(MHD_HEADER_KIND | MHD_GET_ARGUMENT_KIND),
                              count, &bytes);
    return bytes;
}

bool hasBody(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* encoding =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    return encoding || (length && std::strcmp(length, "0") != 0);
}

} // namespace

struct HttpServer::Impl {
    RankingService& service;
    HttpLimits limits;
    LogWriter logWriter;
    int listenFd = -1;
    MHD_Daemon* daemon = nullptr;
    std::thread thread; // of start()

    // Serving: stop() may come from any thread at any time.
    std::mutex stateMutex;
    std::condition_variable stateChanged;
    bool stopRequested = false;
    bool serving = false; // run() has begun
    bool running = false; // the engine takes connections
    bool finished = false;

    // Requests handed to the workers, and the answers still going out.
    std::mutex requestMutex;
    std::condition_variable requestsDone;
    std::atomic<bool> stopping{false}; // new requests get 503 and their connection closed
    // Connections waiting for a worker's answer: counted without the lock, which
    // only a stop (waiting for them to reach 0) needs.
    std::atomic<int> suspended{0};
    std::atomic<int> sending{0};

    std::mutex jobMutex;
    std::condition_variable jobWaiting;
    std::deque<Request*> jobs;
    bool workersQuit = false;
    std::vector<std::thread> workers;

    std::mutex engineLogMutex;
    Clock::time_point engineLogMinute;
    int engineMessages = 0;
    int engineMessagesLeftOut = 0;

    Impl(RankingService& s, Log log, HttpLimits l, Flush flush)
        : service(s), limits(l), logWriter(std::move(log), std::move(flush)) {}

    Status serve();
    void shutDown();

    void startWorkers();
    void stopWorkers();
    void work(Request& request);
    // Hands the request to the service; with mayWait false only one that needs
    // no call that may wait, returning false (nothing done) for the others.
    bool pass(Request& request, bool mayWait);
    void resumed();

    // Queues the answer; close ends the connection after it.
    MHD_Result answer(Request& request, int status, const QByteArray& contentType,
                      const QByteArray& body, const char* allow = nullptr, bool close = false);
    void engineMessage(const char* format, va_list arguments);

    static void* onRequestLine(void* cls, const char* uri, MHD_Connection* connection);
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* upload,
                                std::size_t* uploadSize, void** context);
    static void onCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode why);
    static void onEngineMessage(void* cls, const char* format, va_list arguments);
    static MHD_Result onAccept(void* cls, const sockaddr* address, socklen_t length);
};

MHD_Result HttpServer::Impl::onAccept(void* cls, const sockaddr*, socklen_t) {
    // Once the server stops, a new connection is closed at once.
    return static_cast<Impl*>(cls)->stopping.load() ? MHD_NO : MHD_YES;
}

void* HttpServer::Impl::onRequestLine(void*, const char* uri, MHD_Connection* connection) {
    // The URI is copied: the engine takes the query apart in place afterwards.
    auto* request = new Request;
    request->connection = connection;
    request->start = Clock::now();
    request->target = QByteArray(uri);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request->client = addressText(info ? info->client_addr : nullptr);
    return request;
}

MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* connection, const char*,
                                       const char* method, const char*, const char*,
                                       std::size_t* uploadSize, void** context) {
    Impl& impl = *static_cast<Impl*>(cls);
    auto* request = static_cast<Request*>(*context);
    if (!request)
        return MHD_NO; // every request line makes one; without it, close
    switch (request->stage) {
    case Stage::Arrived:
        request->method = QByteArray(method);
        if (request->method != MHD_HTTP_METHOD_GET) {
            // HEAD too: the pages store what their query says, and a HEAD
            // must not (nor may a cache think it can ask with one).
            request->reason = QStringLiteral("only GET is served");
            return impl.answer(*request, MHD_HTTP_METHOD_NOT_ALLOWED, kPlainText,
                               "405 Method Not Allowed\n", MHD_HTTP_METHOD_GET);
        }
        // Refused here, while the connection's memory still has room for the answer.
        if (headerSectionSize(connection, *request) > impl.limits.headerSection) {
            request->reason = QStringLiteral("header section too large");
            return impl.answer(*request, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, kPlainText,
                               "431 Request Header Fields Too Large\n", nullptr, true);
        }
        if (hasBody(connection)) {
            request->reason = QStringLiteral("a GET with a body");
            return impl.answer(*request, MHD_HTTP_CONTENT_TOO_LARGE, kPlainText,
                               "413 Content Too Large\n");
        }
        request->stage = Stage::Accepted;
        return MHD_YES;
    case Stage::Accepted: {
        *uploadSize = 0;
        // Counted before stopping is looked at: a stop that has begun either
        // sees this count or this request sees the stop.
        ++impl.suspended;
        if (impl.stopping.load()) {
            impl.resumed();
            request->reason = QStringLiteral("the server is stopping");
            return impl.answer(*request, MHD_HTTP_SERVICE_UNAVAILABLE, kPlainText,
                               "503 Service Unavailable\n");
        }
        // The connection waits, holding no thread, until its answer is made:
        // here when that needs nothing that may wait (an upload queued for
        // the store's writer, a refusal), otherwise by a worker.
        request->stage = Stage::Working;
        MHD_suspend_connection(connection);
        if (impl.pass(*request, false))
            return MHD_YES;
        {
            std::lock_guard lock(impl.jobMutex);
            impl.jobs.push_back(request);
        }
        impl.jobWaiting.notify_one();
        return MHD_YES;
    }
    case Stage::Working: {
        Reply reply = std::move(request->reply);
        request->reason = reply.problem;
        const MHD_Result queued =
            impl.answer(*request, reply.status, reply.contentType, reply.body);
        // Counted as sending before it stops counting as suspended, so a stop
        // waits for the answer to go out.
        impl.resumed();
        return queued;
    }
    case Stage::Answered:
        *uploadSize = 0;
        return MHD_YES;
    }
    return MHD_NO;
}

void HttpServer::Impl::resumed() {
    if (--suspended == 0 && stopping.load()) {
        // Taken so the notification cannot slip in between the stop's check
        // and its wait.
        { std::lock_guard lock(requestMutex); }
        requestsDone.notify_all();
    }
}

void HttpServer::Impl::onCompleted(void* cls, MHD_Connection*, void** context,
                                   MHD_RequestTerminationCode why) {
    Impl& impl = *static_cast<Impl*>(cls);
    std::unique_ptr<Request> request(static_cast<Request*>(std::exchange(*context, nullptr)));
    if (!request)
        return;
    if (request->stage == Stage::Working)
        impl.resumed(); // closed before its answer could be queued
    if (request->stage == Stage::Answered)
        --impl.sending;

    LogEntry entry;
    entry.client = request->client;
    entry.method =
        escapedForLog(request->method.isEmpty() ? QByteArray("-") : request->method, 16, false);
    const qsizetype mark = request->target.indexOf('?');
    entry.path = pathForLog(mark < 0 ? request->target : request->target.left(mark)).toLatin1();
    entry.status = request->status;
    entry.bytes = request->bytes;
    entry.milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - request->start).count();
    QString reason = request->reason;
    QString unfinished;
    switch (why) {
    case MHD_REQUEST_TERMINATED_COMPLETED_OK:
        break;
    case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED:
        unfinished = QStringLiteral("timed out");
        break;
    case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN:
        unfinished = QStringLiteral("closed as the server stopped");
        break;
    case MHD_REQUEST_TERMINATED_READ_ERROR:
    case MHD_REQUEST_TERMINATED_CLIENT_ABORT:
        unfinished = QStringLiteral("the client went away");
        break;
    case MHD_REQUEST_TERMINATED_WITH_ERROR:
    default:
        unfinished = QStringLiteral("closed on an error");
        break;
    }
    if (request->status == 0 && unfinished.isEmpty())
        unfinished = QStringLiteral("refused by the HTTP engine");
    if (request->status == 0 && why != MHD_REQUEST_TERMINATED_CLIENT_ABORT &&
        why != MHD_REQUEST_TERMINATED_TIMEOUT_REACHED &&
        why != MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN)
        unfinished += QStringLiteral(": a malformed request or a header section too large");
    if (!unfinished.isEmpty())
        reason = reason.isEmpty() ? unfinished : reason + QStringLiteral("; ") + unfinished;
    // The reason may quote parameter names from the query: escaped like the path.
    entry.reason = QString::fromLatin1(escapedForLog(reason.toUtf8(), kMaxLoggedReason, true));
    impl.logWriter.add(std::move(entry));
}

MHD_Result HttpServer::Impl::answer(Request& request, int status, const QByteArray& contentType,
                                    const QByteArray& body, const char* allow, bool close) {
    QByteArray sent = body;
    // A failure shows the client no internal text; the log has the reason.
    if (status >= 500 && status != MHD_HTTP_SERVICE_UNAVAILABLE) {
        status = MHD_HTTP_INTERNAL_SERVER_ERROR;
        sent = "500 Internal Server Error\n";
    }
    MHD_Response* response =
        MHD_create_response_from_buffer(static_cast<std::size_t>(sent.size()),
                                        const_cast<char*>(sent.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            (contentType.isEmpty() ? kPlainText : contentType).constData());
    // The pages change with every run, so no web view may show a stale copy.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (allow)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    if (close || stopping)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(request.connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    request.stage = Stage::Answered;
    request.status = status;
    request.bytes = sent.size();
    ++sending;
    return queued;
}

void HttpServer::Impl::startWorkers() {
    workersQuit = false;
    const unsigned count = std::max(limits.workers, 1u);
    for (unsigned i = 0; i < count; ++i) {
        workers.emplace_back([this] {
            // The workers read the database for the pages; the event threads
            // (every connection's input and output) and the store's writer
            // come first, so a flood of reads slows reads, not every
            // connection nor the uploads. A thread may always lower its own
            // priority; where even that is refused, the workers run as they are.
            const auto self = static_cast<id_t>(gettid());
            const int current = getpriority(PRIO_PROCESS, self);
            (void)setpriority(PRIO_PROCESS, self, std::min(current + kWorkerNice, 19));
            std::unique_lock lock(jobMutex);
            for (;;) {
                jobWaiting.wait(lock, [this] { return workersQuit || !jobs.empty(); });
                if (jobs.empty())
                    return;
                Request* request = jobs.front();
                jobs.pop_front();
                lock.unlock();
                work(*request);
                lock.lock();
            }
        });
    }
}

void HttpServer::Impl::stopWorkers() {
    {
        std::lock_guard lock(jobMutex);
        workersQuit = true;
    }
    jobWaiting.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
}

void HttpServer::Impl::work(Request& request) {
    (void)pass(request, true);
}

bool HttpServer::Impl::pass(Request& request, bool mayWait) {
    const qsizetype mark = request.target.indexOf('?');
    const QByteArray path = mark < 0 ? request.target : request.target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    // The answer comes once: on this thread, or for an upload from the store's
    // writer once it is stored. A failure after the store took the request
    // must not answer it twice.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    RankingService::Answered finish = [&request, answered](Reply reply) {
        if (answered->exchange(true))
            return;
        request.reply = std::move(reply);
        // From here on the request belongs to the event thread again.
        MHD_resume_connection(request.connection);
    };
    // finish itself may have been handed to the store when a failure comes.
    const RankingService::Answered failed = finish;
    try {
        if (!mayWait)
            return service.handleWithoutWaiting(path, query, finish);
        service.handle(path, query, finish);
    } catch (const std::exception& error) {
        failed(Reply{500,
                     kPlainText,
                     {},
                     QStringLiteral("failed: %1").arg(QString::fromLocal8Bit(error.what()))});
    } catch (...) {
        failed(Reply{500, kPlainText, {}, QStringLiteral("failed: an unknown exception")});
    }
    return true;
}

void HttpServer::Impl::engineMessage(const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    QByteArray message(text);
    while (message.endsWith('\n') || message.endsWith('\r'))
        message.chop(1);
    int leftOut = 0;
    {
        std::lock_guard lock(engineLogMutex);
        const Clock::time_point now = Clock::now();
        if (now - engineLogMinute >= std::chrono::minutes(1)) {
            engineLogMinute = now;
            engineMessages = 0;
            leftOut = std::exchange(engineMessagesLeftOut, 0);
        }
        if (++engineMessages > kEngineMessagesPerMinute) {
            ++engineMessagesLeftOut;
            return;
        }
    }
    LogEntry entry;
    entry.message = QStringLiteral("http: ") +
                    QString::fromLatin1(escapedForLog(message, kMaxLoggedReason, true));
    if (leftOut > 0)
        entry.message +=
            QStringLiteral(" (%1 such messages left out in the last minute)").arg(leftOut);
    logWriter.add(std::move(entry));
}

void HttpServer::Impl::onEngineMessage(void* cls, const char* format, va_list arguments) {
    static_cast<Impl*>(cls)->engineMessage(format, arguments);
}

Status HttpServer::Impl::serve() {
    unsigned threads = limits.eventThreads;
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // The engine shares the connection limit out among its threads.
    const unsigned connections = std::max(limits.connections, threads);
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL |
                           MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    MHD_OptionItem options[] = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Impl::onEngineMessage), this},
        {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(connections), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits.connectionsPerAddress),
         nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits.idleTimeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.memoryPerConnection),
         nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Impl::onRequestLine), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Impl::onCompleted), this},
        {threads > 1 ? MHD_OPTION_THREAD_POOL_SIZE : MHD_OPTION_END, static_cast<intptr_t>(threads),
         nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    startWorkers();
    daemon = MHD_start_daemon(flags, 0, &Impl::onAccept, this, &Impl::onRequest, this,
                              MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!daemon) {
        stopWorkers();
        return Error{QStringLiteral("the HTTP engine (libmicrohttpd) did not start")};
    }
    return success();
}

void HttpServer::Impl::shutDown() {
    // No new connections: from here on the engine closes each one as it is
    // accepted (onAccept). The engine's own way, MHD_quiesce_daemon, races
    // with its event threads over the listening socket and may abort the
    // process (libmicrohttpd 0.9.75, epoll with a thread pool).
    {
        std::unique_lock lock(requestMutex);
        stopping = true;
        // Every request a worker has is answered: a suspended connection
        // cannot be closed. The program bounds how long a stop may take.
        requestsDone.wait(lock, [this] { return suspended.load() == 0; });
    }
    // Answers already made go out before the connections close.
    const Clock::time_point deadline = Clock::now() + kSendGrace;
    while (sending.load() > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MHD_stop_daemon(daemon);
    daemon = nullptr;
    // The engine closed the listening socket it was given.
    listenFd = -1;
    stopWorkers();
}

HttpServer::HttpServer(RankingService& service, Log log, HttpLimits limits, Flush flush)
    : impl_(std::make_unique<Impl>(service, std::move(log), limits, std::move(flush))) {}

HttpServer::~HttpServer() {
    stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
    if (impl_->listenFd >= 0)
        ::close(impl_->listenFd);
}

Result<int> HttpServer::bind(const QString& host, int port) {
    Impl& impl = *impl_;
    if (impl.listenFd >= 0)
        return Error{QStringLiteral("already listening")};
    const auto failed = [&](const QString& why) {
        return Error{QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(why)};
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                                   &hints, &found);
    if (lookup != 0)
        return failed(QString::fromLocal8Bit(gai_strerror(lookup)));
    int error = 0;
    for (addrinfo* candidate = found; candidate && impl.listenFd < 0;
         candidate = candidate->ai_next) {
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                     candidate->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 ||
            ::listen(fd, kListenBacklog) != 0) {
            error = errno;
            ::close(fd);
            continue;
        }
        impl.listenFd = fd;
    }
    freeaddrinfo(found);
    if (impl.listenFd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(error)));

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    int boundPort = port;
    if (getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        if (bound.ss_family == AF_INET6)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
        else
            boundPort = ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    }

    QString note;
    impl.limits.connections = fitOpenFileLimit(impl.limits.connections, note);
    if (!note.isEmpty())
        impl.logWriter.now(note);
    return boundPort;
}

Status HttpServer::run() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.stateMutex);
        if (impl.stopRequested || impl.listenFd < 0 || impl.serving) {
            impl.finished = true;
            impl.stateChanged.notify_all();
            return success();
        }
        impl.serving = true;
    }
    impl.logWriter.start();
    Status started = impl.serve();
    if (started) {
        {
            std::unique_lock lock(impl.stateMutex);
            impl.running = true;
            impl.stateChanged.notify_all();
            impl.stateChanged.wait(lock, [&impl] { return impl.stopRequested; });
        }
        impl.shutDown();
    }
    impl.logWriter.stop();
    {
        std::lock_guard lock(impl.stateMutex);
        impl.finished = true;
    }
    impl.stateChanged.notify_all();
    return started;
}

void HttpServer::start() {
    Impl& impl = *impl_;
    if (impl.listenFd < 0 || impl.thread.joinable())
        return;
    impl.thread = std::thread([this] {
        Status served = run();
        if (!served)
            impl_->logWriter.now(served.error().message);
    });
    // Serving has begun once the engine runs; bounded, in case it cannot.
    std::unique_lock lock(impl.stateMutex);
    impl.stateChanged.wait_for(lock, std::chrono::seconds(10),
                               [&impl] { return impl.running || impl.finished; });
}

void HttpServer::stop() {
    {
        std::lock_guard lock(impl_->stateMutex);
        impl_->stopRequested = true;
    }
    impl_->stateChanged.notify_all();
}

QString pathForLog(const QByteArray& rawPath) {
    static const QByteArray kOwnSegment = "benkyouRanking";
    if (!rawPath.startsWith('/'))
        return QStringLiteral("*");
    qsizetype end = rawPath.indexOf('/', 1);
    if (end < 0)
        end = rawPath.size();
    // The first segment may be a school's key: only the family's own shows.
    const QByteArray path = rawPath.mid(1, end - 1) == kOwnSegment
                                ? rawPath
                                : QByteArrayLiteral("/*") + rawPath.mid(end);
    return QString::fromLatin1(escapedForLog(path, kMaxLoggedPath, false));
}

Result<ListenAddress> parseListenAddress(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    const auto invalid = [&] {
        return Error{QStringLiteral("--listen %1: expected HOST:PORT, for example 127.0.0.1:8765")
                         .arg(text)};
    };
    if (colon <= 0)
        return invalid();
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const QString portText = text.mid(colon + 1);
    const int port = portText.toInt(&ok);
    if (host.isEmpty() || !ok || port < 0 || port > 65535 || portText.startsWith(u'+') ||
        portText.startsWith(u'-'))
        return invalid();
    return ListenAddress{host, port};
}

} // namespace kavoret::server
