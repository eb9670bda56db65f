// server/kavoret-ranking-server.service and server/ranking-server.conf as they
// are shipped: systemd's own check of the unit, and the unit's command line,
// filled in from the configuration file the way systemd fills it in, started
// as a plain process under the restrictions of the unit that a test can apply
// without systemd (its user, umask, open-file limit, no new privileges, no
// writable and executable memory).

#include "platform/CurlPageReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavoret;

namespace {

const QString kServer = QStringLiteral(KAVORET_SERVER_BINARY);
const QString kUnit = QStringLiteral(KAVORET_SERVICE_UNIT);
const QString kConf = QStringLiteral(KAVORET_SERVICE_CONF);
const QString kInstalledServer = QStringLiteral("/usr/bin/kavoret-ranking-server");
const QString kStateDirectory = QStringLiteral("/var/lib/kavoret-ranking");

// Not in every libc's headers yet.
constexpr int kSetMdwe = 65;           // PR_SET_MDWE
constexpr int kMdweRefuseExecGain = 1; // PR_MDWE_REFUSE_EXEC_GAIN

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The settings of a unit file, section "Service" as key "Service/ExecStart";
// a key given several times keeps every value in order.
QMultiHash<QString, QString> unitSettings(const QByteArray& text, QString& problem) {
    QMultiHash<QString, QString> settings;
    QString section;
    int number = 0;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.endsWith(u'\\')) {
            problem = QStringLiteral("line %1: continued lines are not read here").arg(number);
            return {};
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || section.isEmpty()) {
            problem = QStringLiteral("line %1: not a setting").arg(number);
            return {};
        }
        // QMultiHash::values() lists the latest first; insert keeps them all.
        settings.insert(section + u'/' + line.left(equals).trimmed(),
                        line.mid(equals + 1).trimmed());
    }
    return settings;
}

// An environment file as systemd reads one, for the forms the shipped file
// uses: NAME=value lines, comments and blank lines. Quoted values are refused
// so that the file stays within what is read here.
QHash<QString, QString> environmentFile(const QByteArray& text, QString& problem) {
    QHash<QString, QString> values;
    int number = 0;
    for (const QString& raw : QString::fromUtf8(text).split(u'\n')) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString value = line.mid(equals + 1).trimmed();
        if (equals <= 0 || value.startsWith(u'"') || value.startsWith(u'\'') ||
            line.endsWith(u'\\')) {
            problem = QStringLiteral("line %1: not a plain NAME=value").arg(number);
            return {};
        }
        values.insert(line.left(equals).trimmed(), value);
    }
    return values;
}

// ExecStart= with systemd's variable rules: "${NAME}" gives its value as it
// stands (empty if unset), a word that is only "$NAME" gives the value split
// at blanks into words (none if empty).
QStringList expandCommandLine(const QString& line, const QHash<QString, QString>& environment,
                              QString& problem) {
    if (line.contains(u'"') || line.contains(u'\'') || line.contains(u'\\')) {
        problem = QStringLiteral("quotes and escapes in ExecStart are not expanded here");
        return {};
    }
    static const QRegularExpression wholeWord(QStringLiteral("^\\$([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression braced(QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList arguments;
    for (const QString& word : line.split(blanks, Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch match = wholeWord.match(word); match.hasMatch()) {
            arguments += environment.value(match.captured(1)).split(blanks, Qt::SkipEmptyParts);
            continue;
        }
        QString expanded;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = braced.globalMatch(word); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            expanded +=
                word.mid(from, match.capturedStart() - from) + environment.value(match.captured(1));
            from = match.capturedEnd();
        }
        arguments += expanded + word.mid(from);
    }
    return arguments;
}

} // namespace

class tst_ServiceUnit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void systemdAcceptsTheUnit();
    void commandLineServesWithTheConfiguration_data();
    void commandLineServesWithTheConfiguration();

private:
    QTemporaryDir folder_;
    QMultiHash<QString, QString> unit_;
    QHash<QString, QString> conf_;
};

void tst_ServiceUnit::initTestCase() {
    QVERIFY(folder_.isValid());
    QString problem;
    unit_ = unitSettings(readFile(kUnit), problem);
    QVERIFY2(problem.isEmpty(), qPrintable(kUnit + QStringLiteral(": ") + problem));
    conf_ = environmentFile(readFile(kConf), problem);
    QVERIFY2(problem.isEmpty(), qPrintable(kConf + QStringLiteral(": ") + problem));
    // The unit reads the file that the README installs from the example.
    QCOMPARE(unit_.values(QStringLiteral("Service/EnvironmentFile")),
             QStringList{QStringLiteral("/etc/kavoret-ranking/ranking-server.conf")});
    QCOMPARE(unit_.values(QStringLiteral("Unit/ConditionPathExists")),
             QStringList{QStringLiteral("/etc/kavoret-ranking/ranking-server.conf")});
    for (const char* name : {"KAVORET_LISTEN", "KAVORET_DATABASE", "KAVORET_OPTIONS"})
        QVERIFY2(conf_.contains(QLatin1String(name)), name);
    // The SQLite file is in the folder systemd makes for the service.
    QCOMPARE(unit_.values(QStringLiteral("Service/StateDirectory")),
             QStringList{QStringLiteral("kavoret-ranking")});
    QVERIFY(conf_.value(QStringLiteral("KAVORET_DATABASE")).startsWith(kStateDirectory + u'/'));
}

// systemd-analyze reads the unit as systemd would and names every key it does
// not know or value it cannot parse; the hardening keeps its exposure low.
void tst_ServiceUnit::systemdAcceptsTheUnit() {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed (Debian package systemd), so the unit is not "
              "checked by systemd");
    // The same unit, naming the binary of this build, which must exist for the check.
    QByteArray text = readFile(kUnit);
    QCOMPARE(text.count(kInstalledServer.toUtf8()), 1);
    text.replace(kInstalledServer.toUtf8(), QFile::encodeName(kServer));
    const QString copy = folder_.filePath(QStringLiteral("kavoret-ranking-server.service"));
    QVERIFY(writeFile(copy, text));

    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {QStringLiteral("verify"), copy});
    QVERIFY(verify.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(verify.readAll());
    QVERIFY2(verify.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));

    QProcess security;
    security.setProcessChannelMode(QProcess::MergedChannels);
    security.start(analyze, {QStringLiteral("security"), QStringLiteral("--offline=true"), copy});
    QVERIFY(security.waitForFinished(60000));
    const QString report = QString::fromLocal8Bit(security.readAll());
    static const QRegularExpression overall(
        QStringLiteral("Overall exposure level for [^:]+: (\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = overall.match(report);
    QVERIFY2(match.hasMatch(), qPrintable(report));
    // 0 is locked down, 10 is unprotected; systemd calls up to 2.0 "OK".
    QVERIFY2(match.captured(1).toDouble() <= 2.0, qPrintable(report));
}

void tst_ServiceUnit::commandLineServesWithTheConfiguration_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("softInfo");
    QTest::newRow("the options of the example")
        << QStringLiteral("(example)") << QStringLiteral("SoftInfo_801_0_\n");
    QTest::newRow("a programs file") << QStringLiteral("--programs %1/programs.txt")
                                     << QStringLiteral("SoftInfo_801_2_40_45_\n");
}

void tst_ServiceUnit::commandLineServesWithTheConfiguration() {
    QFETCH(QString, options);
    QFETCH(QString, softInfo);
    const bool asRoot = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    if (asRoot)
        QVERIFY(nobody);

    // The state folder as systemd makes it: the service user's own, mode 0700.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther));
    const QString state = folder.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    QVERIFY(
        writeFile(folder.filePath(QStringLiteral("programs.txt")), "801 1 40 150\n801 2 45 150\n"));
    QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("programs.txt")),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(::chmod(QFile::encodeName(state).constData(), 0700) == 0);
    if (asRoot)
        QVERIFY(::chown(QFile::encodeName(state).constData(), nobody->pw_uid, nobody->pw_gid) == 0);

    // The configuration as a school writes it, on loopback and in this state folder.
    QHash<QString, QString> environment = conf_;
    environment[QStringLiteral("KAVORET_LISTEN")] = QStringLiteral("127.0.0.1:0");
    environment[QStringLiteral("KAVORET_DATABASE")].replace(kStateDirectory, state);
    if (options != QStringLiteral("(example)"))
        environment[QStringLiteral("KAVORET_OPTIONS")] = options.arg(folder.path());

    const QStringList execStart = unit_.values(QStringLiteral("Service/ExecStart"));
    QCOMPARE(execStart.size(), 1);
    QString problem;
    QStringList arguments = expandCommandLine(execStart.first(), environment, problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!arguments.isEmpty());
    QCOMPARE(arguments.takeFirst(), kInstalledServer);

    // The unit's Environment= settings, and its limits applied in the child.
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : unit_.values(QStringLiteral("Service/Environment"))) {
        const qsizetype equals = setting.indexOf(u'=');
        QVERIFY2(equals > 0, qPrintable(setting));
        processEnvironment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    QVERIFY(processEnvironment.value(QStringLiteral("PGPASSFILE"))
                .startsWith(QStringLiteral("/etc/kavoret-ranking/")));
    bool octal = false;
    const mode_t umaskValue =
        static_cast<mode_t>(unit_.value(QStringLiteral("Service/UMask")).toUInt(&octal, 8));
    QVERIFY(octal);
    const rlim_t openFiles = unit_.value(QStringLiteral("Service/LimitNOFILE")).toULong();
    QVERIFY(openFiles >= 4096 + 64);
    QCOMPARE(unit_.value(QStringLiteral("Service/NoNewPrivileges")), QStringLiteral("yes"));
    QCOMPARE(unit_.value(QStringLiteral("Service/MemoryDenyWriteExecute")), QStringLiteral("yes"));
    const uid_t uid = asRoot ? nobody->pw_uid : getuid();
    const gid_t gid = asRoot ? nobody->pw_gid : getgid();

    QProcess server;
    server.setProcessEnvironment(processEnvironment);
    server.setWorkingDirectory(state);
    server.setChildProcessModifier([=] {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::umask(umaskValue);
        const rlimit limit{openFiles, openFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        // A kernel without it refuses; systemd uses a system-call filter instead.
        ::prctl(kSetMdwe, kMdweRefuseExecGain, 0, 0, 0);
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(125);
    });
    server.start(kServer, arguments);
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    static const QRegularExpression listening(
        QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray log;
    QString address;
    for (int attempt = 0; attempt < 300 && address.isEmpty(); ++attempt) {
        server.waitForReadyRead(100);
        log += server.readAllStandardError();
        address = listening.match(QString::fromLocal8Bit(log)).captured(1);
        if (server.state() == QProcess::NotRunning)
            break;
    }
    QVERIFY2(!address.isEmpty(), log.constData());

    CurlPageReader reader;
    QCOMPARE(reader.read(address +
                         QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801")),
             softInfo);
    QCOMPARE(reader.read(address +
                         QStringLiteral("/benkyouRanking/BenkyouTuikaKousin.php?JukuNo=1&JukuName=a"
                                        "&SeitoNo=5&SeitoUmare=2012&SeitoName=b&SoftGroup=1"
                                        "&SoftNo=801&SoftName=c&Level=1&JisshiDate1=2024-05-03"
                                        "&JisshiTime1=10:11:12&point=120&kaisuu=7&athome=0"
                                        "&KirokuTime=33")),
             QStringLiteral("OK\n"));
    QVERIFY(reader
                .read(address + QStringLiteral("/benkyouRanking/BenkyouKakoHyoujiVB.php?athome="
                                               "&JukuNo=1&SeitoNo=5&SoftNo=801&Level=1"))
                .startsWith(QStringLiteral("###120<\n###7<\n")));

    // KillSignal= stops it within TimeoutStopSec=, cleanly.
    QCOMPARE(unit_.value(QStringLiteral("Service/KillSignal")), QStringLiteral("SIGTERM"));
    const int stopSeconds = unit_.value(QStringLiteral("Service/TimeoutStopSec")).toInt();
    QVERIFY(stopSeconds >= 5);
    ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
    QVERIFY(server.waitForFinished(stopSeconds * 1000));
    log += server.readAllStandardError();
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QVERIFY2(server.exitCode() == 0, log.constData());

    // The database is the service user's alone.
    const QString database = environment.value(QStringLiteral("KAVORET_DATABASE"));
    QVERIFY2(database.startsWith(state + u'/'), qPrintable(database));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(database).constData(), &info) == 0);
    QCOMPARE(info.st_uid, uid);
    QCOMPARE(info.st_mode & 077, 0u);
}

QTEST_GUILESS_MAIN(tst_ServiceUnit)
#include "tst_serviceunit.moc"
