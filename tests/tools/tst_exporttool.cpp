#include "ExportFamily.h"
#include "LoopbackRankingServer.h"
#include "roster/Roster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kavoret;

namespace {

const QByteArray kHeader =
    QStringLiteral("日付,時刻,番号,名前,学年,レベル,タイム(秒),結果,獲得ポイント,"
                   "一覧の表示ポイント\r\n")
        .toUtf8();

} // namespace

class tst_ExportTool : public QObject {
    Q_OBJECT
private slots:
    void printsTheCsv();
    void filtersOnTheCommandLine();
    void followsARootElsewhere();
    void referenceTimesFromTheServer_data();
    void referenceTimesFromTheServer();
    void badFolderFails();
    void help();
    void badArgumentsGiveUsage_data();
    void badArgumentsGiveUsage();

private:
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QString err;
    };
    static Run run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(KAVORET_EXPORT_TOOL), arguments);
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
    }
    static QString offlineNote(const test::FamilyFixture& family) {
        return QStringLiteral("kavoret-export: 基準タイム: 既定値（%1ランキングサーバー.txt "
                              "がないのでオフライン）\n")
            .arg(family.root());
    }
};

void tst_ExportTool::printsTheCsv() {
    test::ExportFamily family;
    family.addRun(QDate(2026, 12, 1), QTime(9, 5, 30), 1, 1, 25);
    family.addRun(QDate(2026, 12, 2), QTime(15, 0, 0), 2, 2, 99999);
    family.addTornRecord();
    const Run result = run({family.programFolder()});
    QCOMPARE(result.err, offlineNote(family));
    QCOMPARE(result.exitCode, 0);
    // The grade follows today's school year, as the program shows it.
    const int schoolYear = roster::schoolYearFor(QDate::currentDate(), 4);
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") + kHeader +
        QStringLiteral("2026-12-01,09:05:30,1,\"田中, ゆい\",%1,1,25,ok,15,5\r\n"
                       "2026-12-02,15:00:00,2,\"山田\"\"太郎\"\"\",%2,2,,timeout,0,0\r\n")
            .arg(roster::halfWidthGradeLabel(roster::gradeOf(schoolYear, 2019)),
                 roster::halfWidthGradeLabel(roster::gradeOf(schoolYear, 2011)))
            .toUtf8();
    QCOMPARE(result.out, expected);
}

void tst_ExportTool::filtersOnTheCommandLine() {
    test::ExportFamily family;
    family.addRun(QDate(2026, 12, 1), QTime(9, 0), 1, 1, 25);
    family.addRun(QDate(2026, 12, 2), QTime(9, 0), 3, 1, 26);
    family.addRun(QDate(2026, 12, 3), QTime(9, 0), 3, 2, 27);
    family.addRun(QDate(2026, 12, 4), QTime(9, 0), 3, 2, 28);
    const Run result =
        run({QStringLiteral("--student"), QStringLiteral("3"), family.programFolder(),
             QStringLiteral("--to"), QStringLiteral("2026-12-03"), QStringLiteral("--from"),
             QStringLiteral("2026-12-02")});
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = result.out.split('\n');
    QStringList days;
    for (const QByteArray& line : lines)
        if (line.startsWith("2026-"))
            days.append(QString::fromUtf8(line.left(10)));
    QCOMPARE(days, QStringList({QStringLiteral("2026-12-02"), QStringLiteral("2026-12-03")}));
}

void tst_ExportTool::followsARootElsewhere() {
    // The family on a shared folder; this computer's program folder holds no
    // results, and its path file names the shared root.
    test::ExportFamily family;
    family.addRun(QDate(2026, 12, 1), QTime(9, 0), 4, 2, 30);
    QTemporaryDir local;
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("abc1")));
    QFile pathFile(local.path() + QStringLiteral("/パスデータ.txt"));
    QVERIFY(pathFile.open(QIODevice::WriteOnly));
    pathFile.write(family.readBytes(QStringLiteral("パスデータ.txt")));
    pathFile.close();
    family.remove(QStringLiteral("パスデータ.txt"));

    const Run result = run({local.path() + QStringLiteral("/abc1")});
    QCOMPARE(result.err, offlineNote(family));
    QCOMPARE(result.exitCode, 0);
    const int schoolYear = roster::schoolYearFor(QDate::currentDate(), 4);
    QCOMPARE(result.out,
             QByteArray("\xEF\xBB\xBF") + kHeader +
                 QStringLiteral("2026-12-01,09:00:00,4,あべ,%1,2,30,ok,12,5\r\n")
                     .arg(roster::halfWidthGradeLabel(roster::gradeOf(schoolYear, 2004)))
                     .toUtf8());
}

void tst_ExportTool::referenceTimesFromTheServer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("earned"); // of the one run
    QTest::addColumn<QString>("note");
    QTest::newRow("answered: the server's 25 s")
        << 200 << QByteArray("10") << QStringLiteral("の番組情報から\n");
    QTest::newRow("an error: the default 50 s")
        << 500 << QByteArray("15") << QStringLiteral("既定値（ランキングサーバー ");
}

void tst_ExportTool::referenceTimesFromTheServer() {
    QFETCH(int, status);
    QFETCH(QByteArray, earned);
    QFETCH(QString, note);
    test::LoopbackRankingServer server;
    QVERIFY(server.isRunning());
    test::LoopbackRankingServer::Page page;
    page.body = "x_a_b_25_";
    page.status = status;
    server.setPage(QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php"), QString(), page);
    test::ExportFamily family;
    family.writeText(QStringLiteral("ランキングサーバー.txt"), server.address() + u'\n');
    family.addRun(QDate(2026, 12, 1), QTime(9, 0), 4, 1, 25);

    const Run result = run({family.programFolder()});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.startsWith(QStringLiteral("kavoret-export: 基準タイム: ")) &&
                 result.err.contains(server.address()) && result.err.contains(note),
             qPrintable(result.err));
    // The program information of this program was asked for, once.
    const auto requests =
        server.requestsFor(QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].rawQuery, QStringLiteral("SoftNo=801"));
    const QList<QByteArray> lines = result.out.split('\n');
    QCOMPARE(lines.size(), 3); // header, the run, nothing after the last line end
    QCOMPARE(lines[1].split(',')[8], earned);
}

void tst_ExportTool::badFolderFails() {
    test::ExportFamily family;
    const QString missing = family.root() + QStringLiteral("いない");
    const Run result = run({missing});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.startsWith(QStringLiteral("kavoret-export: ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(missing), qPrintable(result.err));

    family.remove(QStringLiteral("新名簿.txt"));
    const Run noRoster = run({family.programFolder()});
    QCOMPARE(noRoster.exitCode, 1);
    QVERIFY(noRoster.out.isEmpty());
    QVERIFY2(noRoster.err.contains(family.root() + QStringLiteral("新名簿.txt")),
             qPrintable(noRoster.err));
}

void tst_ExportTool::help() {
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    const QString out = QString::fromUtf8(result.out);
    QVERIFY2(out.startsWith(QStringLiteral("usage: kavoret-export PROGRAM_FOLDER")),
             qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("獲得ポイント")), qPrintable(out));
}

void tst_ExportTool::badArgumentsGiveUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    QTest::newRow("none") << QStringList{} << QStringLiteral("PROGRAM_FOLDER is missing");
    QTest::newRow("bad date") << QStringList{QStringLiteral("x"), QStringLiteral("--from"),
                                             QStringLiteral("12/01/2026")}
                              << QStringLiteral("\"12/01/2026\"");
    QTest::newRow("from after to")
        << QStringList{QStringLiteral("x"), QStringLiteral("--from"), QStringLiteral("2026-12-05"),
                       QStringLiteral("--to"), QStringLiteral("2026-12-01")}
        << QStringLiteral("--from 2026-12-05 is after --to 2026-12-01");
    QTest::newRow("student 0") << QStringList{QStringLiteral("x"), QStringLiteral("--student"),
                                              QStringLiteral("0")}
                               << QStringLiteral("roster number from 1 to 9999, not \"0\"");
}

void tst_ExportTool::badArgumentsGiveUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(problem), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("usage: kavoret-export PROGRAM_FOLDER")),
             qPrintable(result.err));
}

QTEST_GUILESS_MAIN(tst_ExportTool)
#include "tst_exporttool.moc"
