// The ranking server under the attacks one computer of a school network can
// make: idle connections, headers sent a byte at a time, a huge header line,
// many headers, a Range header, other methods than GET, bytes that would
// forge a log line, many connections from one address, and a request that
// waits for the database. Each shows that an ordinary client (127.0.0.1) is
// still answered and that nothing is stored that should not be. The attacking
// sockets come from 127.0.0.2, as another computer's would; every loop is
// bounded in count and time.

#include "ServerFixture.h"

#include <QRegularExpression>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kavoret;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kAttacker = "127.0.0.2";
const QByteArray kSoftInfo = "/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801";

QByteArray uploadTarget(int student, int points) {
    return "/benkyouRanking/BenkyouTuikaKousin.php?JukuNo=1&JukuName=a&SeitoNo=" +
           QByteArray::number(student) +
           "&SeitoUmare=2012&SeitoName=%E5%B1%B1&SoftGroup=1&SoftNo=801&SoftName=c&Level=1"
           "&JisshiDate1=2024-05-03&JisshiTime1=10:11:12&point=" +
           QByteArray::number(points) + "&kaisuu=7&athome=0&KirokuTime=33";
}

QByteArray totalsTarget(int student) {
    return "/benkyouRanking/BenkyouKakoHyoujiVB.php?athome=&JukuNo=1&SeitoNo=" +
           QByteArray::number(student) + "&SoftNo=801&Level=1";
}

QByteArray request(const QByteArray& method, const QByteArray& target,
                   const QByteArray& headers = {}) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

struct RawAnswer {
    int status = 0; // 0: none came
    QByteArray headers;
    QByteArray body;
    bool closed = false; // the server closed the connection
};

// A TCP connection to the server on 127.0.0.1 from a loopback address of its own.
class Connection {
public:
    Connection() = default;
    ~Connection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const char* from, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
               ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }

    // False once the server has closed or reset the connection.
    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent,
                                     static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Whether something (an answer, or the close) is there to read within ms.
    bool readable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    // Reads one answer (its body by Content-Length), or until the server
    // closes the connection or ms have passed.
    RawAnswer read(int ms) {
        RawAnswer answer;
        QByteArray data;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        qsizetype headerEnd = -1;
        qsizetype length = -1;
        while (Clock::now() < deadline) {
            if (headerEnd >= 0 && length >= 0 && data.size() >= headerEnd + 4 + length)
                break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (!readable(static_cast<int>(std::max<long>(left.count(), 1))))
                continue;
            char buffer[16384];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                answer.closed = true;
                break;
            }
            data.append(buffer, n);
            if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
                static const QRegularExpression contentLength(
                    QStringLiteral("\r\ncontent-length: *(\\d+)"),
                    QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch match =
                    contentLength.match(QString::fromLatin1(data.left(headerEnd + 2)));
                length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            }
        }
        if (headerEnd >= 0) {
            answer.headers = data.left(headerEnd);
            answer.body = data.mid(headerEnd + 4);
            const QList<QByteArray> statusLine = answer.headers.split(' ');
            if (statusLine.size() > 1 && statusLine[0].startsWith("HTTP/1."))
                answer.status = statusLine[1].toInt();
        }
        return answer;
    }

    // Whether the server closes the connection within ms (anything it sends is skipped).
    bool closedWithin(int ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            if (!readable(50))
                continue;
            char buffer[4096];
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
        return false;
    }

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Opens count connections from an address; empty when one could not be opened.
std::vector<Connection> openConnections(const char* from, int port, int count) {
    std::vector<Connection> connections;
    connections.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Connection connection;
        if (!connection.open(from, port))
            return {};
        connections.push_back(std::move(connection));
    }
    return connections;
}

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Holds SQLite's write lock on the server's database until released, as
// another process writing for a long time would.
class SqliteWriteLock {
public:
    explicit SqliteWriteLock(const QString& path) {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) == SQLITE_OK)
            locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteWriteLock() {
        release();
        sqlite3_close(db_);
    }
    SqliteWriteLock(const SqliteWriteLock&) = delete;
    SqliteWriteLock& operator=(const SqliteWriteLock&) = delete;
    bool locked() const { return locked_; }
    void release() {
        if (locked_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        locked_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace

class tst_ServerAttacks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pathsAreLoggedSafely_data();
    void pathsAreLoggedSafely();
    void idleConnectionsShutNoOneOut();
    void slowHeadersHoldNoThread();
    void hugeHeaderLineIsCutOff();
    void headerSectionIsCapped_data();
    void headerSectionIsCapped();
    void rangeIsIgnored();
    void onlyGetIsServed_data();
    void onlyGetIsServed();
    void forgedLogLineIsEscaped();
    void connectionsPerAddressAreLimited();
    void waitingForTheDatabaseStallsNoOne();
    void stopAnswersRequestsUnderWay();

private:
    bool restart(const server::HttpLimits& limits, QString& problem, bool& skip);
    // An upload and a totals read from 127.0.0.1, answered as always.
    void ordinaryClientServed(int student);
    int storedStudents();

    test::ServerFixture fixture_;
    int ordinaryUploads_ = 0;
};

void tst_ServerAttacks::initTestCase() {
    // This process holds both ends of every connection.
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 16384);
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    QVERIFY2(limit.rlim_cur >= 4096, "the open-file limit is below 4096");
    // 127.0.0.2 must be reachable: Linux routes all of 127.0.0.0/8 to loopback.
    Connection probe;
    QVERIFY2(probe.open(kAttacker, 9) || errno == ECONNREFUSED, "127.0.0.2 is not usable here");
}

// Starts the server with the limits given; skips when PostgreSQL is missing.
#define RESTART(limits)                                                                            \
    do {                                                                                           \
        QString problem;                                                                           \
        bool skip = false;                                                                         \
        if (!restart(limits, problem, skip)) {                                                     \
            if (skip)                                                                              \
                QSKIP(qPrintable(problem));                                                        \
            QFAIL(qPrintable(problem));                                                            \
        }                                                                                          \
    } while (false)

void tst_ServerAttacks::init() {
    ordinaryUploads_ = 0;
    RESTART(server::HttpLimits());
}

void tst_ServerAttacks::cleanup() {
    fixture_.stop();
}

bool tst_ServerAttacks::restart(const server::HttpLimits& limits, QString& problem, bool& skip) {
    fixture_.setLimits(limits);
    return fixture_.start(server::Programs(), problem, skip);
}

void tst_ServerAttacks::ordinaryClientServed(int student) {
    const int points = 100 + student;
    const test::HttpAnswer upload =
        test::httpGet(fixture_.port(), uploadTarget(student, points).toStdString());
    QCOMPARE(upload.status, 200);
    QCOMPARE(upload.body, QByteArray("OK\n"));
    ++ordinaryUploads_;
    const test::HttpAnswer totals =
        test::httpGet(fixture_.port(), totalsTarget(student).toStdString());
    QCOMPARE(totals.status, 200);
    QVERIFY2(totals.body.startsWith("###" + QByteArray::number(points) + "<\n###7<\n"),
             totals.body.constData());
}

int tst_ServerAttacks::storedStudents() {
    Result<server::WorldRanking> ranking = fixture_.store().worldRanking(801, 1, 10);
    return ranking ? ranking.value().students : -1;
}

void tst_ServerAttacks::pathsAreLoggedSafely_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("logged");
    QTest::newRow("the family's pages") << QByteArray("/benkyouRanking/BenkyouKakoHyoujiVB.php")
                                        << "/benkyouRanking/BenkyouKakoHyoujiVB.php";
    QTest::newRow("a school's key first")
        << QByteArray("/0123456789abcdef/benkyouRanking/BenkyouTuikaKousin.php")
        << "/*/benkyouRanking/BenkyouTuikaKousin.php";
    QTest::newRow("a teacher's key first")
        << QByteArray("/fedcba9876543210/school/list") << "/*/school/list";
    QTest::newRow("one segment") << QByteArray("/favicon.ico") << "/*";
    QTest::newRow("key alone") << QByteArray("/0123456789abcdef") << "/*";
    QTest::newRow("root") << QByteArray("/") << "/*";
    QTest::newRow("empty first segment")
        << QByteArray("//benkyouRanking/x.php") << "/*/benkyouRanking/x.php";
    QTest::newRow("other case") << QByteArray("/BenkyouRanking/x.php") << "/*/x.php";
    QTest::newRow("not a path") << QByteArray("http://h/key/benkyouRanking/x.php") << "*";
    QTest::newRow("asterisk") << QByteArray("*") << "*";
    QTest::newRow("line end")
        << QByteArray("/benkyouRanking/a\r\n2024-01-01T00:00:00 127.0.0.1 GET /x 200")
        << "/benkyouRanking/a\\x0D\\x0A2024-01-01T00:00:00\\x20127.0.0.1\\x20GET\\x20/x\\x20200";
    QTest::newRow("control and high bytes")
        << QByteArray("/benkyouRanking/\x1b[2J\x7f\xff\x01\t\\", 25)
        << "/benkyouRanking/\\x1B[2J\\x7F\\xFF\\x01\\x09\\x5C";
    QTest::newRow("nul") << QByteArray("/benkyouRanking/a\0b", 19) << "/benkyouRanking/a\\x00b";
    QTest::newRow("percent-encoded stays")
        << QByteArray("/benkyouRanking/%0D%0A") << "/benkyouRanking/%0D%0A";
    QTest::newRow("long path") << "/benkyouRanking/" + QByteArray(5000, 'a')
                               << "/benkyouRanking/" + QString(184, u'a') + "...";
    QTest::newRow("long escaped path")
        << "/benkyouRanking/" + QByteArray(5000, '\n')
        << "/benkyouRanking/" + QString("\\x0A").repeated(46) + "...";
}

void tst_ServerAttacks::pathsAreLoggedSafely() {
    QFETCH(QByteArray, path);
    QFETCH(QString, logged);
    QCOMPARE(server::pathForLog(path), logged);
}

void tst_ServerAttacks::idleConnectionsShutNoOneOut() {
    std::vector<Connection> idle = openConnections(kAttacker, fixture_.port(), 1000);
    QCOMPARE(idle.size(), std::size_t{1000});
    for (int round = 0; round < 3; ++round) {
        ordinaryClientServed(round);
        if (QTest::currentTestFailed())
            return;
    }
    // The idle connections are held, not dropped: the first and the last
    // still get an answer.
    for (Connection* connection : {&idle.front(), &idle.back()}) {
        QVERIFY(connection->send(request("GET", kSoftInfo)));
        const RawAnswer answer = connection->read(10000);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.startsWith("SoftInfo_801_"));
    }
    QCOMPARE(storedStudents(), ordinaryUploads_);
}

void tst_ServerAttacks::slowHeadersHoldNoThread() {
    constexpr int kSlow = 64;
    constexpr int kRounds = 3;
    std::vector<Connection> slow = openConnections(kAttacker, fixture_.port(), kSlow);
    QCOMPARE(slow.size(), std::size_t{kSlow});
    // Each sends its request line and then one header byte every 2 seconds.
    for (Connection& connection : slow)
        QVERIFY(connection.send("GET " + kSoftInfo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    for (int round = 0; round < kRounds; ++round) {
        const auto next = Clock::now() + std::chrono::seconds(2);
        for (Connection& connection : slow)
            QVERIFY(connection.send("a"));
        ordinaryClientServed(round);
        if (QTest::currentTestFailed())
            return;
        std::this_thread::sleep_until(next);
    }
    // Their requests, finished at last, are answered like any other.
    for (Connection& connection : slow)
        QVERIFY(connection.send("\r\n\r\n"));
    for (Connection& connection : slow) {
        const RawAnswer answer = connection.read(10000);
        QCOMPARE(answer.status, 200);
    }
    QCOMPARE(storedStudents(), ordinaryUploads_);
}

void tst_ServerAttacks::hugeHeaderLineIsCutOff() {
    constexpr qsizetype kLine = 64 * 1024 * 1024;
    // The server runs in this process: its memory is this process's.
    const qint64 before = residentKiB();
    QVERIFY(before > 0);
    Connection attacker;
    QVERIFY(attacker.open(kAttacker, fixture_.port()));
    QVERIFY(attacker.send("GET " + uploadTarget(1, 5) + " HTTP/1.1\r\nHost: x\r\nX-Big: "));
    const QByteArray chunk(64 * 1024, 'a');
    qsizetype sent = 0;
    bool stopped = false; // the server answered or closed the connection
    while (sent < kLine) {
        if (attacker.readable(0) || !attacker.send(chunk)) {
            stopped = true;
            break;
        }
        sent += chunk.size();
    }
    QVERIFY2(stopped, "the server took the whole 64 MiB header line");
    const RawAnswer answer = attacker.read(5000);
    QVERIFY2(answer.status == 431 || answer.status == 0, answer.headers.constData());
    QVERIFY2(sent < kLine / 4, qPrintable(QString::number(sent)));
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    ordinaryClientServed(1);
    QCOMPARE(storedStudents(), ordinaryUploads_);
}

void tst_ServerAttacks::headerSectionIsCapped_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "X-Header-" + QByteArray::number(i) + ": value\r\n";
    QByteArray tooMany;
    for (int i = 0; i < 3000; ++i)
        tooMany += "X" + QByteArray::number(i) + ": v\r\n";
    QTest::newRow("40 headers") << many << 200;
    QTest::newRow("a cookie of 8 KiB") << "Cookie: " + QByteArray(8 * 1024, 'c') + "\r\n" << 200;
    QTest::newRow("a header of 14 KiB") << "X-Big: " + QByteArray(14 * 1024, 'b') + "\r\n" << 200;
    QTest::newRow("a header of 17 KiB") << "X-Big: " + QByteArray(17 * 1024, 'b') + "\r\n" << 431;
    QTest::newRow("3000 headers") << tooMany << 431;
    QTest::newRow("a header of 32 KiB") << "X-Big: " + QByteArray(32 * 1024, 'b') + "\r\n" << 431;
    QTest::newRow("a query of 64 KiB") << QByteArray("-") << 414;
}

void tst_ServerAttacks::headerSectionIsCapped() {
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    Connection attacker;
    QVERIFY(attacker.open(kAttacker, fixture_.port()));
    const QByteArray target = headers == "-"
                                  ? uploadTarget(1, 5) + "&x=" + QByteArray(64 * 1024, 'q')
                                  : uploadTarget(1, 5);
    (void)attacker.send(request("GET", target, headers == "-" ? QByteArray() : headers));
    const RawAnswer answer = attacker.read(10000);
    QCOMPARE(answer.status, status);
    // A refused request's connection is closed.
    if (status != 200)
        QVERIFY(attacker.closedWithin(5000));
    ordinaryClientServed(2);
    QCOMPARE(storedStudents(), ordinaryUploads_ + (status == 200 ? 1 : 0));
}

void tst_ServerAttacks::rangeIsIgnored() {
    ordinaryClientServed(3);
    Connection client;
    QVERIFY(client.open(kAttacker, fixture_.port()));
    QVERIFY(client.send(request("GET", totalsTarget(3), "Range: bytes=0-3\r\n")));
    const RawAnswer answer = client.read(10000);
    QCOMPARE(answer.status, 200);
    QVERIFY2(answer.body.startsWith("###103<\n###7<\n"), answer.body.constData());
    QVERIFY(!answer.headers.contains("Content-Range"));
    QVERIFY(answer.headers.contains("Cache-Control: no-store"));
}

void tst_ServerAttacks::onlyGetIsServed_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray() << 405;
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("Content-Length: 0\r\n") << 405;
    QTest::newRow("PUT with a body")
        << QByteArray("PUT") << QByteArray("Content-Length: 5\r\n\r\nhello") << 405;
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << QByteArray() << 405;
    QTest::newRow("lower-case get") << QByteArray("get") << QByteArray() << 405;
    QTest::newRow("GET with a body")
        << QByteArray("GET") << QByteArray("Content-Length: 1000000\r\n") << 413;
    QTest::newRow("GET chunked") << QByteArray("GET")
                                 << QByteArray("Transfer-Encoding: chunked\r\n") << 413;
}

void tst_ServerAttacks::onlyGetIsServed() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    Connection client;
    QVERIFY(client.open(kAttacker, fixture_.port()));
    QVERIFY(client.send(request(method, uploadTarget(4, 50), headers)));
    const RawAnswer answer = client.read(10000);
    QCOMPARE(answer.status, status);
    if (status == 405)
        QVERIFY2(answer.headers.contains("\r\nAllow: GET"), answer.headers.constData());
    QCOMPARE(storedStudents(), 0);
    ordinaryClientServed(5);
    // Only the ordinary upload is stored, not the refused one.
    QCOMPARE(storedStudents(), 1);
    const test::HttpAnswer totals = test::httpGet(fixture_.port(), totalsTarget(4).toStdString());
    QVERIFY(!totals.body.contains("###50<"));
}

void tst_ServerAttacks::forgedLogLineIsEscaped() {
    // Bytes that would end the line, move the cursor or pass for another
    // field, right in the request line.
    const QByteArray forged("/benkyouRanking/a\x1b[2J\x7f\xff\x01\\b", 27);
    Connection attacker;
    QVERIFY(attacker.open(kAttacker, fixture_.port()));
    QVERIFY(attacker.send("GET " + forged + "?SeitoName=secret HTTP/1.1\r\nHost: x\r\n\r\n"));
    const RawAnswer answer = attacker.read(10000);
    QCOMPARE(answer.status, 404);
    Connection second;
    QVERIFY(second.open(kAttacker, fixture_.port()));
    QVERIFY(
        second.send("GET /benkyouRanking/c\rX 127.0.0.1 GET /d 200 HTTP/1.1\r\nHost: x\r\n\r\n"));
    QCOMPARE(second.read(10000).status, 404);
    ordinaryClientServed(6);

    QTRY_VERIFY_WITH_TIMEOUT(fixture_.log().size() >= 3, 5000);
    const QStringList log = fixture_.log();
    const QString joined = log.join(u'\n');
    QVERIFY2(joined.contains(QStringLiteral(" 127.0.0.2 GET /benkyouRanking/a\\x1B[2J\\x7F\\xFF"
                                            "\\x01\\x5Cb 404 ")),
             qPrintable(joined));
    // A bare CR inside the request line stays in the path, escaped.
    QVERIFY2(joined.contains(QStringLiteral(" 127.0.0.2 GET /benkyouRanking/c\\x0DX\\x20127.0.0.1"
                                            "\\x20GET\\x20/d\\x20200 404 ")),
             qPrintable(joined));
    for (const QString& line : log) {
        for (const QChar c : line)
            QVERIFY2(c.isPrint(), qPrintable(line));
        QVERIFY(!line.contains(QStringLiteral("secret")));
        QVERIFY(!line.contains(u'?'));
    }
    QCOMPARE(storedStudents(), ordinaryUploads_);
}

void tst_ServerAttacks::connectionsPerAddressAreLimited() {
    server::HttpLimits limits;
    limits.connectionsPerAddress = 4;
    RESTART(limits);
    // Four connections from one address, each served once and then held open.
    std::vector<Connection> held = openConnections(kAttacker, fixture_.port(), 4);
    QCOMPARE(held.size(), std::size_t{4});
    for (Connection& connection : held) {
        QVERIFY(connection.send(request("GET", kSoftInfo)));
        QCOMPARE(connection.read(10000).status, 200);
    }
    // The fifth is closed at once, while another address is served.
    Connection fifth;
    QVERIFY(fifth.open(kAttacker, fixture_.port()));
    QVERIFY(fifth.closedWithin(5000));
    ordinaryClientServed(7);
    // The four held ones are still served.
    QVERIFY(held.back().send(request("GET", kSoftInfo)));
    QCOMPARE(held.back().read(10000).status, 200);
    // Once one closes, the address may open another (bounded wait for the
    // server to see the close).
    held.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        Connection again;
        QVERIFY(again.open(kAttacker, fixture_.port()));
        QVERIFY(again.send(request("GET", kSoftInfo)));
        served = again.read(2000).status == 200;
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    QVERIFY(served);
    QCOMPARE(storedStudents(), ordinaryUploads_);
}

void tst_ServerAttacks::waitingForTheDatabaseStallsNoOne() {
    if (test::backendUnderTest() != test::Backend::Sqlite)
        QSKIP("the lock is taken with SQLite's own");
    ordinaryClientServed(8);
    // Another writer holds the database until the server gives up waiting.
    SqliteWriteLock lock(fixture_.database());
    QVERIFY(lock.locked());
    Connection waiting;
    QVERIFY(waiting.open(kAttacker, fixture_.port()));
    QVERIFY(waiting.send(request("GET", uploadTarget(9, 900))));
    // Meanwhile reads from everyone else are answered.
    for (int i = 0; i < 5; ++i) {
        const test::HttpAnswer totals =
            test::httpGet(fixture_.port(), totalsTarget(8).toStdString());
        QCOMPARE(totals.status, 200);
        QVERIFY(totals.body.startsWith("###108<"));
    }
    QVERIFY(!waiting.readable(0));
    // The failed upload answers 500 without the database's words; the log has them.
    const RawAnswer answer = waiting.read(30000);
    QCOMPARE(answer.status, 500);
    QCOMPARE(answer.body, QByteArray("500 Internal Server Error\n"));
    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(fixture_.log().size() >= 8, 5000);
    const QStringList failed =
        fixture_.log().filter(QStringLiteral(" 127.0.0.2 GET /benkyouRanking/BenkyouTuikaKousin"));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.front().contains(QStringLiteral(" 500 ")) &&
                 failed.front().contains(QStringLiteral("lock")),
             qPrintable(failed.front()));
    QCOMPARE(storedStudents(), 1);
}

void tst_ServerAttacks::stopAnswersRequestsUnderWay() {
    if (test::backendUnderTest() != test::Backend::Sqlite)
        QSKIP("the lock is taken with SQLite's own");
    auto lock = std::make_unique<SqliteWriteLock>(fixture_.database());
    QVERIFY(lock->locked());
    // The connection is taken (one answer came on it) before the upload goes.
    Connection waiting;
    QVERIFY(waiting.open(kAttacker, fixture_.port()));
    QVERIFY(waiting.send(request("GET", kSoftInfo)));
    QCOMPARE(waiting.read(10000).status, 200);
    QVERIFY(waiting.send(request("GET", uploadTarget(10, 1000))));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stopping waits for the upload, which goes on once the lock is gone.
    std::thread stopper([this] { fixture_.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Connection late;
    const bool lateConnected = late.open(kAttacker, fixture_.port());
    lock->release();
    const RawAnswer answer = waiting.read(10000);
    stopper.join();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, QByteArray("OK\n"));
    QVERIFY(answer.headers.contains("Connection: close"));
    // A connection made after the stop is never served.
    if (lateConnected) {
        (void)late.send(request("GET", kSoftInfo));
        QCOMPARE(late.read(5000).status, 0);
    }
    // The upload is in the database.
    Result<std::unique_ptr<server::Store>> store = server::openStore(fixture_.database());
    QVERIFY(store);
    Result<std::optional<server::PlaceTotals>> totals =
        store.value()->totals({QStringLiteral("1"), 0, 10, 801, 1});
    QVERIFY(totals);
    QVERIFY(totals.value().has_value());
    QCOMPARE(totals.value()->points, 1000);
}

QTEST_GUILESS_MAIN(tst_ServerAttacks)
#include "tst_serverattacks.moc"
