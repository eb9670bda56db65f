// server/nginx-kavoret.conf as it is shipped, with only its marked values
// changed for loopback: Debian's nginx as a plain process in front of two
// kavoret-ranking-server processes that share one PostgreSQL database,
// reached over HTTPS with a throwaway certificate as the only trusted CA.

#include "Pages.h"
#include "ServerFixture.h"
#include "frame/SharedState.h"
#include "platform/PageReader.h"
#include "ranking/OnlineFigures.h"
#include "ranking/RankingRequests.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <curl/curl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kavoret;

namespace {

const QString kServer = QStringLiteral(KAVORET_SERVER_BINARY);
const QString kExample = QStringLiteral(KAVORET_NGINX_EXAMPLE);
const QDate kToday(2024, 5, 3);
const QTime kNow(10, 11, 12);

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether something accepts TCP connections on 127.0.0.1 at the port.
bool listensOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A port on 127.0.0.1 free at the moment of asking.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

struct Answer {
    long status = 0; // 0 when no answer came
    QByteArray headers;
    QByteArray body;
    QString error;
    QString text() const {
        // The pages name their charset; every page of the server is UTF-8.
        return headers.toLower().contains("charset=utf-8") ? QString::fromUtf8(body)
                                                           : QString::fromLatin1(body);
    }
};

std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The test's own address, as another computer would have one: nginx sees
// it, the servers behind nginx see only nginx's 127.0.0.1.
const char* const kClientAddress = "127.0.0.2";

// One request with libcurl from kClientAddress, trusting only the given CA
// file for HTTPS, always to 127.0.0.1 whatever the name in the address, never
// through a proxy.
Answer request(const QString& url, const QString& caFile, const QByteArray& method = "GET",
               const QList<QByteArray>& extraHeaders = {}) {
    Answer answer;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        answer.error = QStringLiteral("curl_easy_init failed");
        return answer;
    }
    CURL* handle = easy.get();
    const QByteArray address = url.toUtf8();
    const QByteArray ca = QFile::encodeName(caFile);
    const QUrl parsed(url);
    const QByteArray resolve =
        "localhost:" + QByteArray::number(parsed.port(parsed.scheme() == u"https" ? 443 : 80)) +
        ":127.0.0.1";
    std::unique_ptr<curl_slist, ListDeleter> resolves(curl_slist_append(nullptr, resolve.data()));
    curl_slist* headerList = nullptr;
    for (const QByteArray& header : extraHeaders)
        headerList = curl_slist_append(headerList, header.constData());
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList);

    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_RESOLVE, resolves.get());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_INTERFACE, (QByteArray("host!") + kClientAddress).constData());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer.headers);
    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "JukuNo=1&SeitoNo=1&point=999999");
    } else if (method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        answer.error = QString::fromUtf8(curl_easy_strerror(code));
        return answer;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

// The program's page reads, over HTTPS with the test's CA.
class TrustingPageReader final : public PageReader {
public:
    explicit TrustingPageReader(QString caFile) : caFile_(std::move(caFile)) {}
    QString read(const QString& url) override {
        const Answer answer = request(url, caFile_);
        return answer.status >= 200 && answer.status < 300 ? answer.text() : QString();
    }

private:
    QString caFile_;
};

// A child that ends with the test, even when the test itself is killed.
void endWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// A kavoret-ranking-server process on a port of its own choosing, its log
// going to a file.
struct ServerProcess {
    QProcess process;
    QString logFile;
    int port = -1;

    bool start(const QString& database, const QString& logPath, QString& problem) {
        logFile = logPath;
        process.setStandardErrorFile(logFile);
        endWithTheTest(process);
        process.start(kServer, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--database"), database});
        static const QRegularExpression listening(
            QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        for (int attempt = 0; attempt < 300; ++attempt) {
            const QRegularExpressionMatch match = listening.match(logText());
            if (match.hasMatch()) {
                port = match.captured(1).toInt();
                return true;
            }
            if (process.waitForFinished(100))
                break;
        }
        problem = QStringLiteral("the server did not start: ") + logText();
        return false;
    }
    QString logText() const {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    void stop() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(20000))
            process.kill();
    }
    ~ServerProcess() {
        stop();
        process.waitForFinished(5000);
    }
};

// The lines of a server's log that tell of a request for the page.
QStringList requestLines(const QString& log, const QString& page) {
    QStringList lines;
    for (const QString& line : log.split(u'\n'))
        if (line.contains(QStringLiteral("/benkyouRanking/") + page))
            lines += line;
    return lines;
}

} // namespace

class tst_NginxFront : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void uploadsThroughTheFrontReachBothServers();
    void otherMethodsAreRefusedBeforeTheServers_data();
    void otherMethodsAreRefusedBeforeTheServers();
    void limitsAreEnforcedByTheFront_data();
    void limitsAreEnforcedByTheFront();
    void plainHttpIsSentToHttps();
    void aStoppedServerIsPassedOver();

private:
    QString front() const { return QStringLiteral("https://localhost:%1").arg(httpsPort_); }
    bool makeCertificate(QString& problem);
    bool writeConfiguration(QString& problem);
    bool startNginx(QString& problem);
    int serverRequestCount();

    QTemporaryDir folder_;
    bool port80WasOpen_ = false;
    std::unique_ptr<test::PostgresCluster> cluster_;
    QString database_;
    ServerProcess servers_[2];
    QString certificate_;
    QString key_;
    int httpPort_ = -1;
    int httpsPort_ = -1;
    QProcess nginx_;
    std::unique_ptr<SharedState> state_;
};

bool tst_NginxFront::makeCertificate(QString& problem) {
    certificate_ = folder_.filePath(QStringLiteral("cert.pem"));
    key_ = folder_.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key_, QStringLiteral("-out"), certificate_});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        problem =
            QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}

// The example with each marked value replaced; every replacement must find
// exactly the lines it expects, so a changed example changes this test too.
bool tst_NginxFront::writeConfiguration(QString& problem) {
    QFile example(kExample);
    if (!example.open(QIODevice::ReadOnly)) {
        problem = kExample + QStringLiteral(": cannot be read");
        return false;
    }
    QString text = QString::fromUtf8(example.readAll());
    const QString logs = folder_.filePath(QStringLiteral("logs/"));
    const QString upstream = QStringLiteral("server 127.0.0.1:%1 max_fails");
    struct Replacement {
        QString from;
        QString to;
        int count;
    };
    const Replacement replacements[] = {
        {QStringLiteral("listen 80;"), QStringLiteral("listen 127.0.0.1:%1;").arg(httpPort_), 1},
        {QStringLiteral("listen 443 ssl;"),
         QStringLiteral("listen 127.0.0.1:%1 ssl;").arg(httpsPort_), 1},
        // Loopback in IPv6 may be missing in a container; IPv4 suffices here.
        {QStringLiteral("listen [::]:80;"), QString(), 1},
        {QStringLiteral("listen [::]:443 ssl;"), QString(), 1},
        {QStringLiteral("server_name ranking.example.org;"),
         QStringLiteral("server_name localhost;"), 2},
        {QStringLiteral("/etc/letsencrypt/live/ranking.example.org/fullchain.pem"), certificate_,
         1},
        {QStringLiteral("/etc/letsencrypt/live/ranking.example.org/privkey.pem"), key_, 1},
        {upstream.arg(8765), upstream.arg(servers_[0].port), 1},
        {upstream.arg(8766), upstream.arg(servers_[1].port), 1},
        {QStringLiteral("/var/log/nginx/"), logs, 2},
        {QStringLiteral("/var/www/html"), folder_.filePath(QStringLiteral("acme")), 1},
    };
    for (const Replacement& replacement : replacements) {
        const int found = static_cast<int>(text.count(replacement.from));
        if (found != replacement.count) {
            problem = QStringLiteral("%1: \"%2\" found %3 times, expected %4")
                          .arg(kExample, replacement.from)
                          .arg(found)
                          .arg(replacement.count);
            return false;
        }
        text.replace(replacement.from, replacement.to);
    }
    // The marked lines are exactly those replaced above.
    const int marked = static_cast<int>(text.count(QStringLiteral("# EDIT:")));
    if (marked != 6) {
        problem = QStringLiteral("%1: %2 lines marked EDIT, the test replaces 6")
                      .arg(kExample)
                      .arg(marked);
        return false;
    }
    QDir(folder_.path()).mkpath(QStringLiteral("logs"));
    QDir(folder_.path()).mkpath(QStringLiteral("temp"));
    const QString site = folder_.filePath(QStringLiteral("kavoret.conf"));
    // What Debian's /etc/nginx/nginx.conf gives the site, with every path
    // under the test's folder and nginx in the foreground.
    const QString temp = folder_.filePath(QStringLiteral("temp/"));
    const QString main = QStringLiteral("daemon off;\n"
                                        "worker_processes 1;\n"
                                        "pid %1nginx.pid;\n"
                                        "error_log stderr notice;\n"
                                        "events { worker_connections 512; }\n"
                                        "http {\n"
                                        "    client_body_temp_path %2body;\n"
                                        "    proxy_temp_path %2proxy;\n"
                                        "    fastcgi_temp_path %2fastcgi;\n"
                                        "    uwsgi_temp_path %2uwsgi;\n"
                                        "    scgi_temp_path %2scgi;\n"
                                        "    default_type application/octet-stream;\n"
                                        "    access_log off;\n"
                                        "    include %3;\n"
                                        "}\n")
                             .arg(logs, temp, site);
    if (!writeFile(site, text.toUtf8()) ||
        !writeFile(folder_.filePath(QStringLiteral("nginx.conf")), main.toUtf8())) {
        problem = QStringLiteral("cannot write the nginx configuration");
        return false;
    }
    return true;
}

bool tst_NginxFront::startNginx(QString& problem) {
    const QString nginx = QStandardPaths::findExecutable(
        QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // Its error log, on standard error, goes to a file.
    const QString log = folder_.filePath(QStringLiteral("logs/nginx-error.log"));
    nginx_.setProcessChannelMode(QProcess::MergedChannels);
    nginx_.setStandardOutputFile(log);
    endWithTheTest(nginx_);
    nginx_.start(nginx, {QStringLiteral("-p"), folder_.path() + u'/', QStringLiteral("-c"),
                         folder_.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-e"),
                         QStringLiteral("stderr")});
    if (!nginx_.waitForStarted(10000)) {
        problem = QStringLiteral("nginx did not start: ") + nginx_.errorString();
        return false;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (listensOnLoopback(httpsPort_) && listensOnLoopback(httpPort_))
            return true;
        if (nginx_.waitForFinished(50))
            break;
    }
    QFile errors(log);
    problem =
        QStringLiteral("nginx is not serving: ") +
        (errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.readAll()) : QString());
    return false;
}

void tst_NginxFront::initTestCase() {
    // Checked again at the end: the test never starts nginx's own service.
    port80WasOpen_ = listensOnLoopback(80);
    // Paired with the cleanup at the end, which runs even when the test is skipped.
    QVERIFY(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK);
    if (QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty())
        QSKIP("nginx is not installed (Debian package nginx), so the front is not tested");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("openssl is not installed (Debian package openssl), so the front is not tested");
    if (test::PostgresCluster::toolFolder().isEmpty())
        QSKIP("PostgreSQL is not installed (Debian package postgresql), so the front is not "
              "tested");
    QVERIFY(folder_.isValid());
    // nginx runs its workers as an unprivileged user when started as root;
    // they may need to reach their temporary folders.
    QVERIFY(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ExeGroup |
                                                      QFile::ExeOther));

    QString problem;
    cluster_ = std::make_unique<test::PostgresCluster>();
    QVERIFY2(cluster_->start(problem), qPrintable(problem));
    database_ = cluster_->createDatabase(problem);
    QVERIFY2(!database_.isEmpty(), qPrintable(problem));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(servers_[i].start(database_,
                                   folder_.filePath(QStringLiteral("server-%1.log").arg(i + 1)),
                                   problem),
                 qPrintable(problem));

    httpPort_ = freeLoopbackPort();
    httpsPort_ = freeLoopbackPort();
    QVERIFY(httpPort_ > 0 && httpsPort_ > 0 && httpPort_ != httpsPort_);
    QVERIFY2(makeCertificate(problem), qPrintable(problem));
    QVERIFY2(writeConfiguration(problem), qPrintable(problem));
    QVERIFY2(startNginx(problem), qPrintable(problem));

    state_ = std::make_unique<SharedState>();
    SharedState& state = *state_;
    state.settings.schoolNumber = QStringLiteral("1234");
    state.settings.schoolName = QStringLiteral("本町塾");
    state.settings.homeMode = 0;
    state.settings.rankingServer = front();
    state.profile.catalogueNumber = 801;
    state.profile.programTitle = QStringLiteral("タイピング");
    state.profile.catalogueNumberList = QStringLiteral("801");
}

void tst_NginxFront::cleanupTestCase() {
    if (nginx_.state() != QProcess::NotRunning) {
        nginx_.terminate(); // SIGTERM: nginx's fast shutdown
        if (!nginx_.waitForFinished(10000))
            nginx_.kill();
    }
    for (ServerProcess& server : servers_)
        server.stop();
    curl_global_cleanup();
    // The package's own service was never started: port 80 is as it was.
    QCOMPARE(listensOnLoopback(80), port80WasOpen_);
}

// The requests both servers have logged. A server writes its line after
// sending the answer, so the count is taken once it stays the same for 200 ms.
int tst_NginxFront::serverRequestCount() {
    int count = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
        int now = 0;
        for (const ServerProcess& server : servers_)
            now += static_cast<int>(requestLines(server.logText(), QString()).size());
        if (now == count)
            break;
        count = now;
        QTest::qSleep(200);
    }
    return count;
}

void tst_NginxFront::uploadsThroughTheFrontReachBothServers() {
    SharedState& state = *state_;
    TrustingPageReader reader(certificate_);
    const int students = 12;
    const int level = 1;
    for (int student = 1; student <= students; ++student) {
        state.student.studentNo = student;
        state.student.studentName = QStringLiteral("生徒%1").arg(student);
        state.roster.birthYears[student] = 2012;
        state.aggregates.pointTotals.at(level, student) = 100 + student;
        state.aggregates.validRunCounts.at(level, student) = static_cast<std::int16_t>(student);
        state.results.bestTimes.at(level, student) = 30;
        const QString upload = ranking::uploadRequest(state, level, kToday, kNow);
        QVERIFY(upload.startsWith(front() + QStringLiteral("/benkyouRanking/")));
        const Answer answer = request(upload, certificate_);
        QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
        QCOMPARE(answer.status, 200L);
        QCOMPARE(answer.text(), server::pages::stored());
        QVERIFY(answer.headers.contains("Strict-Transport-Security"));
        QVERIFY(answer.headers.toLower().contains("cache-control: no-store"));
    }

    // Every student's totals read back through the front by the program's own
    // reads, whichever process answers; the world rank counts all twelve.
    for (int student = 1; student <= students; ++student) {
        state.student.studentNo = student;
        const ranking::OnlineFigures figures = ranking::net読み込み(reader, state, level);
        QCOMPARE(figures.school.points, QString::number(100 + student));
        QCOMPARE(figures.school.runs, QString::number(student));
        QCOMPARE(figures.home.points, QStringLiteral("0"));
        QCOMPARE(figures.worldRank, double(students + 1 - student));
    }

    // Each process stored some uploads and answered some reads, and each one
    // also reads what the other one stored.
    for (ServerProcess& server : servers_) {
        const QString log = server.logText();
        const QStringList uploads = requestLines(log, QStringLiteral("BenkyouTuikaKousin.php"));
        QVERIFY2(!uploads.isEmpty(), qPrintable(log));
        QVERIFY2(!requestLines(log, QStringLiteral("BenkyouKakoHyoujiVB.php")).isEmpty(),
                 qPrintable(log));
        // The servers see nginx, not the client.
        for (const QString& line : requestLines(log, QString()))
            QVERIFY2(line.contains(QStringLiteral("127.0.0.1")) &&
                         !line.contains(QLatin1String(kClientAddress)),
                     qPrintable(line));
        QVERIFY(!log.contains(QStringLiteral("SeitoName")));
        state.settings.rankingServer = QStringLiteral("http://127.0.0.1:%1").arg(server.port);
        for (int student = 1; student <= students; ++student) {
            state.student.studentNo = student;
            const Answer direct =
                request(ranking::totalsRequest(state, level, ranking::Place::School), certificate_);
            QCOMPARE(direct.status, 200L);
            QVERIFY2(direct.text().startsWith(QStringLiteral("###%1<\n").arg(100 + student)),
                     qPrintable(direct.text()));
        }
    }
    state.settings.rankingServer = front();

    // nginx logs the client's address with the page, never the query.
    QFile access(folder_.filePath(QStringLiteral("logs/kavoret-access.log")));
    QVERIFY(access.open(QIODevice::ReadOnly));
    const QByteArray accessLog = access.readAll();
    QVERIFY2(accessLog.startsWith(QByteArray(kClientAddress) + " [") &&
                 accessLog.contains("\"GET /benkyouRanking/BenkyouTuikaKousin.php\" 200"),
             accessLog.constData());
    QVERIFY(!accessLog.contains("SeitoName"));
    QVERIFY(!accessLog.contains('?'));
}

void tst_NginxFront::otherMethodsAreRefusedBeforeTheServers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("HEAD") << QByteArray("HEAD");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("PUT") << QByteArray("PUT");
    QTest::newRow("DELETE") << QByteArray("DELETE");
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS");
}

void tst_NginxFront::otherMethodsAreRefusedBeforeTheServers() {
    QFETCH(QByteArray, method);
    SharedState& state = *state_;
    state.student.studentNo = 40;
    state.student.studentName = QStringLiteral("書かれない");
    state.aggregates.pointTotals.at(1, 40) = 999;
    state.aggregates.validRunCounts.at(1, 40) = 9;
    const int before = serverRequestCount();
    const Answer answer =
        request(ranking::uploadRequest(state, 1, kToday, kNow), certificate_, method);
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    QCOMPARE(answer.status, 405L);
    QVERIFY(answer.headers.contains("Allow: GET"));
    QCOMPARE(serverRequestCount(), before);
    TrustingPageReader reader(certificate_);
    QCOMPARE(ranking::net読み込み(reader, state, 1).school.points, QStringLiteral("0"));
}

void tst_NginxFront::limitsAreEnforcedByTheFront_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<long>("status");
    QTest::addColumn<bool>("reachesServer");
    const QString page = QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801");
    QTest::newRow("a header line over 8 KiB")
        << page << QList<QByteArray>{"X-Filler: " + QByteArray(9000, 'a')} << 400L << false;
    QTest::newRow("a request line over 8 KiB")
        << page + u'&' + QString(9000, u'a') << QList<QByteArray>{} << 414L << false;
    QTest::newRow("a range is answered with the whole page")
        << page << QList<QByteArray>{"Range: bytes=0-3"} << 200L << true;
}

void tst_NginxFront::limitsAreEnforcedByTheFront() {
    QFETCH(QString, path);
    QFETCH(QList<QByteArray>, headers);
    QFETCH(long, status);
    QFETCH(bool, reachesServer);
    const int before = serverRequestCount();
    const Answer answer = request(front() + path, certificate_, "GET", headers);
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    QCOMPARE(answer.status, status);
    if (status == 200) {
        const Answer direct = request(
            QStringLiteral("http://127.0.0.1:%1").arg(servers_[0].port) + path, certificate_);
        QCOMPARE(direct.status, 200L);
        QCOMPARE(answer.body, direct.body);
        QVERIFY(!answer.headers.contains("Content-Range"));
    }
    QCOMPARE(serverRequestCount() > before, reachesServer);
}

void tst_NginxFront::plainHttpIsSentToHttps() {
    const Answer answer = request(
        QStringLiteral("http://localhost:%1/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801")
            .arg(httpPort_),
        certificate_);
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    QCOMPARE(answer.status, 301L);
    QVERIFY2(answer.headers.contains(
                 "Location: https://localhost/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801"),
             answer.headers.constData());
}

// With one process stopped, nginx sends every request to the other one.
void tst_NginxFront::aStoppedServerIsPassedOver() {
    servers_[1].stop();
    SharedState& state = *state_;
    state.student.studentNo = 3;
    TrustingPageReader reader(certificate_);
    for (int read = 0; read < 6; ++read)
        QCOMPARE(ranking::net読み込み(reader, state, 1).school.points, QStringLiteral("103"));
}

QTEST_GUILESS_MAIN(tst_NginxFront)
#include "tst_nginxfront.moc"
