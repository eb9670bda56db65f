#pragma once

#include "frame/Result.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

namespace kavoret::server {

class RankingService;

// What one client, and all of them together, may cost the server.
struct HttpLimits {
    // Connections open at once over all clients; each needs an open file.
    unsigned connections = 8192;
    // Connections open at once from one address; 0 for no limit.
    unsigned connectionsPerAddress = 0;
    // A connection on which nothing arrives for this long is closed.
    unsigned idleTimeoutSeconds = 10;
    // A request whose request line and headers pass this is refused with 431
    // and its connection closed.
    std::size_t headerSection = 16 * 1024;
    // Memory of one connection for its request line, headers and the answer's
    // headers; nothing a client sends grows it. Past it the engine itself
    // refuses the request (431) before reading further.
    std::size_t memoryPerConnection = 20 * 1024;
    // Threads that read and write the sockets; 0 for one per processor.
    unsigned eventThreads = 0;
    // Threads that answer requests (and may wait for the database).
    unsigned workers = 8;
};

// Serves the ranking service over HTTP (GNU libmicrohttpd, event-driven) and
// writes one log line per request: time, client address, method, path (the
// first segment hidden unless it is "benkyouRanking", as it may be a school's
// key), status, bytes, duration and, for a refused or failed request, why.
// Queries are never logged: they carry the students' names.
//
// Sockets are served by a few event threads; requests are answered by worker
// threads while their connection waits suspended, so a request that waits for
// the database never holds up other connections, and a slow or idle client
// holds no thread at all.
class HttpServer {
public:
    using Log = std::function<void(const QString& line)>;
    using Flush = std::function<void()>;
    // Lines are given to log in batches (every 50 ms at most) on a thread of
    // the server's own; flush, when given, is called after each batch, so a
    // log may keep the lines of a batch and write them at once.
    HttpServer(RankingService& service, Log log, HttpLimits limits = {}, Flush flush = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds to host and port; port 0 takes a free port the system chooses.
    // Gives the port bound. Raises the process's open-file limit to what the
    // connection limit needs, or lowers the limit to what it allows (and logs it).
    Result<int> bind(const QString& host, int port);
    // Serves until stop(); returns at once when not bound or already stopped.
    // On stop it takes no new connection, answers the requests under way and
    // then closes every connection. Fails when the engine cannot start.
    Status run();
    // Serves on a thread of its own until stop() or the destructor; returns
    // once serving has begun.
    void start();
    // Stops serving; safe from any thread, also before run() has begun.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The path as it goes into the log: its first segment becomes "*" unless it
// is "benkyouRanking", every byte outside printable ASCII (and the blank and
// "\") is written \xNN, and the result is cut to about 200 characters.
QString pathForLog(const QByteArray& rawPath);

// "HOST:PORT" with the port from 0 to 65535; "[v6]:PORT" for an IPv6 address.
struct ListenAddress {
    QString host;
    int port = 0;
};
Result<ListenAddress> parseListenAddress(const QString& text);

} // namespace kavoret::server
