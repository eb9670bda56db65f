// The ranking server (the real program, on SQLite, logging to a file) on
// loopback under what one hostile computer of a school network can do, and
// under a full load of polite clients. Prints one line per figure with its bar:
//
//   ordinary totals reads (a new connection each, from 127.0.0.1), p95,
//     alone, while 1000 idle connections are held, and while 64 clients send
//     a header byte every 2 seconds (attackers from 127.0.0.2);
//   the server's memory growth from one 64 MiB header line;
//   512 keep-alive clients reading the totals page for 5 s: p50/p95/p99,
//     requests per second and time-outs;
//   4 writers uploading and 4 readers reading for 5 s: uploads per second,
//     and every upload found in the database afterwards.
//
// Usage: bench_server_attacks [SERVER_BINARY]. Every loop is bounded; all
// traffic stays on 127.0.0.0/8.

#include "Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kavoret;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStudents = 1000;
constexpr auto kTimeout = std::chrono::seconds(5);

std::string totalsTarget(int index) {
    return "/benkyouRanking/BenkyouKakoHyoujiVB.php?athome=&JukuNo=1234&SeitoNo=" +
           std::to_string(index % kStudents) + "&SoftNo=801&Level=" + std::to_string(1 + index % 4);
}

// An upload of its own for every (writer, index): school 1 + writer, student
// and level from the index, points from both, so each can be checked.
struct UploadKey {
    int school;
    int student;
    int level;
    int points;
};
UploadKey uploadKey(int writer, int index) {
    return {1 + writer, index % 10000, 1 + (index / 10000) % 4, (index * 7 + writer) % 100000};
}
std::string uploadTarget(const UploadKey& key) {
    return "/benkyouRanking/BenkyouTuikaKousin.php?JukuNo=" + std::to_string(key.school) +
           "&JukuName=%E6%9C%AC%E7%94%BA&SeitoNo=" + std::to_string(key.student) +
           "&SeitoUmare=2012&SeitoName=%E5%B1%B1%E7%94%B0&SoftGroup=1&SoftNo=801"
           "&SoftName=%E3%82%BF&Level=" +
           std::to_string(key.level) +
           "&JisshiDate1=2024-05-03&JisshiTime1=10:11:12&point=" + std::to_string(key.points) +
           "&kaisuu=3&athome=0&KirokuTime=33";
}

std::string request(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

int connectFrom(const char* from, int port, bool blocking) {
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Length of a whole answer at the start of data, or 0 while it is incomplete.
std::size_t answerLength(const std::string& data, int& status) {
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    status = data.size() > 12 ? std::atoi(data.c_str() + 9) : 0;
    std::size_t length = 0;
    const std::size_t at = data.find("Content-Length: ");
    if (at != std::string::npos && at < end)
        length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
    return data.size() >= end + 4 + length ? end + 4 + length : 0;
}

struct Latencies {
    std::vector<double> ms;
    int timeouts = 0;
    int failures = 0;

    double percentile(double p) {
        if (ms.empty())
            return -1;
        std::sort(ms.begin(), ms.end());
        const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(ms.size() - 1));
        return ms[at];
    }
};

// One read as a program does it: a new connection, one GET, the whole answer.
void ordinaryRead(int port, int index, Latencies& out) {
    const Clock::time_point start = Clock::now();
    const int fd = connectFrom("127.0.0.1", port, true);
    if (fd < 0) {
        ++out.failures;
        return;
    }
    const std::string sent = request(totalsTarget(index));
    std::string data;
    int status = 0;
    bool done =
        ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sent.size());
    while (done) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(start + kTimeout - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            ++out.timeouts;
            ::close(fd);
            return;
        }
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
        if (answerLength(data, status) > 0)
            break;
    }
    ::close(fd);
    if (status != 200) {
        ++out.failures;
        return;
    }
    out.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

Latencies ordinaryReads(int port, int count, std::chrono::milliseconds pause = {}) {
    Latencies result;
    for (int i = 0; i < count; ++i) {
        ordinaryRead(port, i, result);
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
    return result;
}

// Keep-alive clients driven by one epoll loop: each sends a request, waits
// for the whole answer and sends the next, until the time is up.
struct LoadClient {
    int fd = -1;
    int kind = 0; // index into the target makers
    int sequence = 0;
    std::string out;
    std::string in;
    Clock::time_point sent;
    bool waiting = false;
};

struct LoadResult {
    Latencies latencies[2];    // per kind
    long answered[2] = {0, 0}; // in the measured time
    long all = 0;              // with the warm-up
    double seconds = 0;
};

using TargetMaker = std::string (*)(int client, int sequence);

LoadResult runLoad(int port, const std::vector<int>& kinds, const TargetMaker makers[2],
                   std::chrono::milliseconds warmUp, std::chrono::milliseconds measured) {
    LoadResult result;
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<LoadClient> clients(kinds.size());
    auto issue = [&](std::size_t i) {
        LoadClient& c = clients[i];
        c.out = request(makers[c.kind](static_cast<int>(i), c.sequence++));
        c.sent = Clock::now();
        c.waiting = true;
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0)
            c.out.erase(0, static_cast<std::size_t>(n));
        epoll_event event{};
        event.events = EPOLLIN | (c.out.empty() ? 0u : EPOLLOUT);
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &event);
    };
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i].kind = kinds[i];
        clients[i].fd = connectFrom("127.0.0.1", port, false);
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &event);
    }
    const Clock::time_point begin = Clock::now();
    const Clock::time_point measureFrom = begin + warmUp;
    const Clock::time_point end = measureFrom + measured;
    std::vector<epoll_event> events(1024);
    while (Clock::now() < end) {
        const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 50);
        for (int e = 0; e < ready; ++e) {
            const std::size_t i = events[static_cast<std::size_t>(e)].data.u64;
            LoadClient& c = clients[i];
            if (!c.waiting) { // connected: first request
                issue(i);
                continue;
            }
            if (!c.out.empty() && (events[static_cast<std::size_t>(e)].events & EPOLLOUT)) {
                const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (n > 0)
                    c.out.erase(0, static_cast<std::size_t>(n));
            }
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                c.in.append(buffer, static_cast<std::size_t>(n));
            }
            int status = 0;
            const std::size_t length = answerLength(c.in, status);
            if (length == 0)
                continue;
            c.in.erase(0, length);
            ++result.all;
            const Clock::time_point now = Clock::now();
            if (c.sent >= measureFrom && now <= end) {
                Latencies& l = result.latencies[c.kind];
                if (status == 200) {
                    l.ms.push_back(std::chrono::duration<double, std::milli>(now - c.sent).count());
                    ++result.answered[c.kind];
                } else {
                    ++l.failures;
                }
            }
            issue(i);
        }
    }
    // A request still unanswered after the time-out counts as timed out.
    const Clock::time_point now = Clock::now();
    for (LoadClient& c : clients) {
        if (c.waiting && now - c.sent > kTimeout)
            ++result.latencies[c.kind].timeouts;
        ::close(c.fd);
    }
    ::close(epoll);
    result.seconds = std::chrono::duration<double>(measured).count();
    return result;
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// CPU seconds the process has used (user and system).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name (in parentheses, which may hold blanks).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

void figure(const char* what, double value, const char* unit, const char* bar, bool met) {
    std::printf("%-62s %10.2f %-6s %-14s %s\n", what, value, unit, bar, met ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString binary =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KAVORET_SERVER_BINARY);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 16384);
    setrlimit(RLIMIT_NOFILE, &limit);

    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("bench.sqlite"));
    const QString log = folder.filePath(QStringLiteral("server.log"));
    QProcess server;
    server.setStandardErrorFile(log);
    server.start(binary, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--database"), database});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(binary));
        return 1;
    }
    int port = 0;
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    for (int attempt = 0; attempt < 200 && port == 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match =
                listening.match(QString::fromUtf8(file.readAll()));
            if (match.hasMatch())
                port = match.captured(1).toInt();
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "the server did not start listening\n");
        return 1;
    }
    const qint64 pid = server.processId();
    std::printf("server %s on 127.0.0.1:%d, SQLite, log to a file; %u processors\n",
                qPrintable(binary), port, std::thread::hardware_concurrency());

    // Every student of school 1234 once on each level.
    {
        const TargetMaker makers[2] = {
            [](int client, int sequence) {
                const int index = sequence * 8 + client;
                return "/benkyouRanking/BenkyouTuikaKousin.php?JukuNo=1234&JukuName=a&SeitoNo=" +
                       std::to_string(index % kStudents) +
                       "&SeitoUmare=2012&SeitoName=b&SoftGroup=1&SoftNo=801&SoftName=c&Level=" +
                       std::to_string(1 + (index / kStudents) % 4) +
                       "&JisshiDate1=2024-05-03&JisshiTime1=10:11:12&point=" +
                       std::to_string(index % 997) + "&kaisuu=5&athome=0&KirokuTime=33";
            },
            nullptr};
        (void)runLoad(port, std::vector<int>(8, 0), makers, {}, std::chrono::milliseconds(1500));
    }

    bool allMet = true;
    const auto check = [&](const char* what, double value, const char* unit, const char* bar,
                           bool met) {
        figure(what, value, unit, bar, met);
        allMet = allMet && met;
    };
    constexpr int kReads = 1000;

    Latencies alone = ordinaryReads(port, kReads);
    check("ordinary totals reads alone, p95", alone.percentile(95), "ms", "(reference)", true);

    // 1000 idle connections from another computer.
    {
        std::vector<int> idle;
        for (int i = 0; i < 1000; ++i)
            idle.push_back(connectFrom("127.0.0.2", port, true));
        const bool allOpen = std::count(idle.begin(), idle.end(), -1) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Latencies reads = ordinaryReads(port, kReads);
        check("ordinary totals reads, 1000 idle connections held, p95", reads.percentile(95), "ms",
              "<= 20 ms",
              allOpen && reads.percentile(95) <= 20 && reads.timeouts == 0 && reads.failures == 0);
        std::printf("    (%d reads, %d time-outs, %d failures, p99 %.2f ms)\n",
                    static_cast<int>(reads.ms.size()), reads.timeouts, reads.failures,
                    reads.percentile(99));
        for (int fd : idle)
            if (fd >= 0)
                ::close(fd);
    }

    // 64 clients sending one header byte every 2 seconds for 8 seconds.
    {
        std::vector<int> slow;
        for (int i = 0; i < 64; ++i) {
            const int fd = connectFrom("127.0.0.2", port, true);
            const std::string start = "GET " + totalsTarget(i) + " HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
            slow.push_back(fd);
        }
        std::atomic<bool> done{false};
        std::thread dripper([&] {
            for (int round = 0; round < 4 && !done; ++round) {
                for (int fd : slow)
                    (void)::send(fd, "a", 1, MSG_NOSIGNAL);
                for (int wait = 0; wait < 40 && !done; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // Spread over the dripping: a read every 5 ms.
        Latencies reads = ordinaryReads(port, kReads, std::chrono::milliseconds(5));
        done = true;
        dripper.join();
        check("ordinary totals reads, 64 clients dripping headers, p95", reads.percentile(95), "ms",
              "<= 20 ms", reads.percentile(95) <= 20 && reads.timeouts == 0 && reads.failures == 0);
        std::printf("    (%d reads, %d time-outs, %d failures, p99 %.2f ms)\n",
                    static_cast<int>(reads.ms.size()), reads.timeouts, reads.failures,
                    reads.percentile(99));
        for (int fd : slow)
            ::close(fd);
    }

    // One 64 MiB header line.
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const qint64 before = residentKiB(pid);
        const int fd = connectFrom("127.0.0.2", port, true);
        const std::string start = "GET " + totalsTarget(1) + " HTTP/1.1\r\nHost: x\r\nX-Big: ";
        (void)::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        const std::string chunk(64 * 1024, 'a');
        long long sent = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        while (sent < 64LL * 1024 * 1024 && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0)
                break; // answered or closed
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        char answer[64] = {};
        (void)::recv(fd, answer, sizeof answer - 1, MSG_DONTWAIT);
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const qint64 grown = residentKiB(pid) - before;
        check("server memory growth from one 64 MiB header line",
              static_cast<double>(grown) / 1024.0, "MiB", "<= 1 MiB", grown <= 1024);
        std::printf("    (the server stopped it after %.1f MiB were sent; it answered \"%.12s\")\n",
                    static_cast<double>(sent) / (1024.0 * 1024.0), answer);
    }

    // 512 keep-alive clients on the totals page.
    {
        const TargetMaker makers[2] = {
            [](int client, int sequence) { return totalsTarget(client * 131 + sequence); },
            nullptr};
        const double serverBefore = cpuSeconds(pid);
        const double clientBefore = cpuSeconds(QCoreApplication::applicationPid());
        LoadResult load = runLoad(port, std::vector<int>(512, 0), makers,
                                  std::chrono::milliseconds(1000), std::chrono::seconds(5));
        const double serverCpu = cpuSeconds(pid) - serverBefore;
        const double clientCpu = cpuSeconds(QCoreApplication::applicationPid()) - clientBefore;
        Latencies& l = load.latencies[0];
        const double perSecond = static_cast<double>(load.answered[0]) / load.seconds;
        const double p99 = l.percentile(99);
        check("512 keep-alive clients, totals page, p99", p99, "ms", "<= 100 ms", p99 <= 100);
        check("512 keep-alive clients, totals page, time-outs and failures",
              l.timeouts + l.failures, "", "0", l.timeouts + l.failures == 0);
        check("512 keep-alive clients, totals page, requests per second", perSecond, "/s",
              ">= 15000", perSecond >= 15000);
        std::printf("    (p50 %.2f ms, p95 %.2f ms, %ld answers in %.0f s; CPU per answer: "
                    "server %.1f us, this client %.1f us)\n",
                    l.percentile(50), l.percentile(95), load.answered[0], load.seconds,
                    serverCpu * 1e6 / static_cast<double>(load.all),
                    clientCpu * 1e6 / static_cast<double>(load.all));
    }

    // 4 writers and 4 readers.
    {
        static std::atomic<int> uploadsIssued[4];
        for (auto& issued : uploadsIssued)
            issued = 0;
        const TargetMaker makers[2] = {
            [](int client, int) {
                const int index = uploadsIssued[client]++;
                return uploadTarget(uploadKey(client, index));
            },
            [](int client, int sequence) { return totalsTarget(client * 977 + sequence); }};
        LoadResult load =
            runLoad(port, {0, 0, 0, 0, 1, 1, 1, 1}, makers, {}, std::chrono::seconds(5));
        const double perSecond = static_cast<double>(load.answered[0]) / load.seconds;
        // Every upload answered "OK" must be in the database: check them all.
        server.terminate();
        server.waitForFinished(10000);
        long missing = 0;
        long checked = 0;
        Result<std::unique_ptr<server::Store>> store = server::openStore(database);
        if (!store) {
            std::fprintf(stderr, "%s\n", qPrintable(store.error().message));
            return 1;
        }
        for (int writer = 0; writer < 4; ++writer) {
            // The last one sent may have gone unanswered when the time was up.
            for (int index = 0; index + 1 < uploadsIssued[writer]; ++index) {
                const UploadKey key = uploadKey(writer, index);
                // A later upload of the same student overwrites: only the last counts.
                if (index + 40000 < uploadsIssued[writer] - 1)
                    continue;
                Result<std::optional<server::PlaceTotals>> totals = store.value()->totals(
                    {QString::number(key.school), 0, key.student, 801, key.level});
                ++checked;
                if (!totals || !totals.value() || totals.value()->points != key.points)
                    ++missing;
            }
        }
        check("4 writers + 4 readers, uploads per second", perSecond, "/s", ">= 5000",
              perSecond >= 5000);
        check("4 writers + 4 readers, uploads lost", static_cast<double>(missing), "", "0",
              missing == 0 && load.latencies[0].failures == 0);
        std::printf("    (%ld uploads and %ld reads answered in %.0f s, %ld checked in the "
                    "database; reads p99 %.2f ms)\n",
                    load.answered[0], load.answered[1], load.seconds, checked,
                    load.latencies[1].percentile(99));
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(10000);
    }
    std::printf("%s\n", allMet ? "all bars met" : "some bars NOT met");
    return allMet ? 0 : 1;
}
