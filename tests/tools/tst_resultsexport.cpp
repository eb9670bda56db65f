#include "ExportFamily.h"
#include "FakePageReader.h"
#include "criteria/CriteriaTable.h"
#include "ranking/PageParsers.h"
#include "results/Aggregation.h"
#include "results/LoadedResults.h"
#include "results/ResultsFile.h"
#include "tools/ResultsExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

using namespace kavoret;
using namespace kavoret::tools;

namespace {

const QDate kToday(2026, 12, 11); // school year 2026

// The runs of the family, one a day from 1 December 2026.
void addRuns(test::ExportFamily& family) {
    family.addRun(QDate(2026, 12, 1), QTime(9, 5, 30), 1, 1, 25);
    family.addRun(QDate(2026, 12, 2), QTime(15, 0, 0), 2, 2, 99999);
    family.addRun(QDate(2026, 12, 3), QTime(10, 0, 0), 3, 3, 99998);
    family.addRun(QDate(2026, 12, 3), QTime(10, 1, 0), 0, 3, 40); // no student: not kept
    family.addRun(QDate(2026, 12, 3), QTime(10, 2, 0), 3, 0, 40); // no level: not kept
    family.addRun(QDate(2026, 12, 4), QTime(23, 59, 59), 4, 4, 50);
    family.addRun(QDate(2026, 12, 5), QTime(0, 0, 1), 50, 1, 20);
}

QByteArray csv(const QStringList& rows) {
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += exportHeader().toUtf8() + "\r\n";
    for (const QString& row : rows)
        bytes += row.toUtf8() + "\r\n";
    return bytes;
}

// The student numbers of the rows, in order.
QList<int> studentsOf(const QByteArray& bytes) {
    QList<int> students;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        // Rows begin with a date; a name's own line break splits a row in two.
        if (fields.size() > 2 && lines[i].startsWith("20"))
            students.append(fields[2].toInt());
    }
    return students;
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        files.append(info.fileName() + u':' + QString::number(info.size()));
        if (info.isDir())
            for (const QString& inner : filesUnder(info.filePath()))
                files.append(info.fileName() + u'/' + inner);
    }
    return files;
}

// The export of a family without a ranking server.
Result<Exported> exportOffline(const ExportOptions& options) {
    test::FakePageReader reader;
    Result<Exported> exported = exportResults(options, kToday, reader);
    if (!reader.reads.isEmpty())
        return Error{QStringLiteral("read a page offline: %1").arg(reader.reads.join(u' '))};
    return exported;
}

const QString kServer = QStringLiteral("http://127.0.0.1:9");
const QString kInfoAddress =
    QStringLiteral("http://127.0.0.1:9/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801");

} // namespace

class tst_ResultsExport : public QObject {
    Q_OBJECT
private slots:
    void csvFields_data();
    void csvFields();
    void textCellsStayText_data();
    void textCellsStayText();
    void header();
    void outcomes_data();
    void outcomes();
    void arguments_data();
    void arguments();
    void badArguments_data();
    void badArguments();
    void everyKeptRunOneRowNewestLast();
    void filters_data();
    void filters();
    void noResultsYet();
    void referenceTimes_data();
    void referenceTimes();
    void earnedPointsAddUpToTheCounters();
    void rootElsewhere();
    void badFamily_data();
    void badFamily();
};

void tst_ResultsExport::csvFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("あべ ゆい") << QStringLiteral("あべ ゆい");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::newRow("quotes doubled") << QStringLiteral("a\"b\"") << QStringLiteral("\"a\"\"b\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("\"a\u2028b\"");
    QTest::newRow("full-width comma stays") << QStringLiteral("a，b") << QStringLiteral("a，b");
}

void tst_ResultsExport::csvFields() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void tst_ResultsExport::textCellsStayText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("あべ") << QStringLiteral("あべ");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("equals") << QStringLiteral("=1+2") << QStringLiteral("\"'=1+2\"");
    QTest::newRow("plus") << QStringLiteral("+81 3") << QStringLiteral("\"'+81 3\"");
    QTest::newRow("minus") << QStringLiteral("-5") << QStringLiteral("\"'-5\"");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("\"'@SUM(A1)\"");
    QTest::newRow("tab") << QStringLiteral("\tx") << QStringLiteral("\"'\tx\"");
    QTest::newRow("NUL") << QString(QChar(0)) + u'x'
                         << QStringLiteral("\"'") + QChar(0) + QStringLiteral("x\"");
    QTest::newRow("formula with quotes and a comma")
        << QStringLiteral("=HYPERLINK(\"a\",1)") << QStringLiteral("\"'=HYPERLINK(\"\"a\"\",1)\"");
    QTest::newRow("equals later stays") << QStringLiteral("a=b") << QStringLiteral("a=b");
    QTest::newRow("full-width equals stays") << QStringLiteral("＝1") << QStringLiteral("＝1");
    QTest::newRow("comma still quoted") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
}

void tst_ResultsExport::textCellsStayText() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvTextField(text), field);
}

void tst_ResultsExport::header() {
    QCOMPARE(exportHeader(), QStringLiteral("日付,時刻,番号,名前,学年,レベル,タイム(秒),結果,"
                                            "獲得ポイント,一覧の表示ポイント"));
}

void tst_ResultsExport::outcomes_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a run") << 45 << QStringLiteral("ok");
    QTest::newRow("slowest valid time") << 4999 << QStringLiteral("ok");
    QTest::newRow("no valid time") << 5000 << QStringLiteral("failed");
    QTest::newRow("failed") << 99998 << QStringLiteral("failed");
    QTest::newRow("time limit reached") << 99999 << QStringLiteral("timeout");
    QTest::newRow("zero") << 0 << QStringLiteral("ok");
    QTest::newRow("negative") << -1 << QStringLiteral("failed");
    QTest::newRow("most negative") << -2147483647 - 1 << QStringLiteral("failed");
}

void tst_ResultsExport::outcomes() {
    QFETCH(int, seconds);
    QFETCH(QString, outcome);
    QCOMPARE(runOutcome(seconds), outcome);
}

void tst_ResultsExport::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("student"); // -1: none
    QTest::newRow("folder only") << QStringList{QStringLiteral("/d/abc1")}
                                 << QStringLiteral("/d/abc1") << QDate() << QDate() << -1;
    QTest::newRow("everything")
        << QStringList{QStringLiteral("--from"),    QStringLiteral("2026-04-01"),
                       QStringLiteral("/d/abc1"),   QStringLiteral("--student"),
                       QStringLiteral("1"),         QStringLiteral("--to"),
                       QStringLiteral("2027-03-31")}
        << QStringLiteral("/d/abc1") << QDate(2026, 4, 1) << QDate(2027, 3, 31) << 1;
    QTest::newRow("one day") << QStringList{QStringLiteral("d"), QStringLiteral("--from"),
                                            QStringLiteral("2026-12-03"), QStringLiteral("--to"),
                                            QStringLiteral("2026-12-03")}
                             << QStringLiteral("d") << QDate(2026, 12, 3) << QDate(2026, 12, 3)
                             << -1;
    QTest::newRow("highest roster number")
        << QStringList{QStringLiteral("d"), QStringLiteral("--student"), QStringLiteral("9999")}
        << QStringLiteral("d") << QDate() << QDate() << 9999;
}

void tst_ResultsExport::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, student);
    Result<ExportOptions> options = parseExportArguments(arguments);
    QVERIFY2(options.ok(), options.ok() ? "" : qPrintable(options.error().message));
    QVERIFY(!options.value().help);
    QCOMPARE(options.value().programFolder, folder);
    QCOMPARE(options.value().from.value_or(QDate()), from);
    QCOMPARE(options.value().to.value_or(QDate()), to);
    QCOMPARE(options.value().student.value_or(-1), student);
}

void tst_ResultsExport::badArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("PROGRAM_FOLDER is missing");
    QTest::newRow("two folders") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                 << QStringLiteral("\"b\"");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("a"), QStringLiteral("--level")}
                                    << QStringLiteral("\"--level\"");
    QTest::newRow("no value") << QStringList{QStringLiteral("a"), QStringLiteral("--from")}
                              << QStringLiteral("--from needs a value");
    QTest::newRow("short date") << QStringList{QStringLiteral("a"), QStringLiteral("--to"),
                                               QStringLiteral("2026-2-1")}
                                << QStringLiteral("\"2026-2-1\"");
    QTest::newRow("no such day") << QStringList{QStringLiteral("a"), QStringLiteral("--from"),
                                                QStringLiteral("2026-02-30")}
                                 << QStringLiteral("YYYY-MM-DD");
    QTest::newRow("student beyond the roster")
        << QStringList{QStringLiteral("a"), QStringLiteral("--student"), QStringLiteral("10000")}
        << QStringLiteral("1 to 9999");
    QTest::newRow("student 0") << QStringList{QStringLiteral("a"), QStringLiteral("--student"),
                                              QStringLiteral("0")}
                               << QStringLiteral("1 to 9999, not \"0\"");
    QTest::newRow("from after to")
        << QStringList{QStringLiteral("a"), QStringLiteral("--to"), QStringLiteral("2026-12-02"),
                       QStringLiteral("--from"), QStringLiteral("2026-12-04")}
        << QStringLiteral("--from 2026-12-04 is after --to 2026-12-02");
    QTest::newRow("student not a number")
        << QStringList{QStringLiteral("a"), QStringLiteral("--student"), QStringLiteral("x1")}
        << QStringLiteral("\"x1\"");
}

void tst_ResultsExport::badArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    Result<ExportOptions> options = parseExportArguments(arguments);
    QVERIFY(!options.ok());
    QVERIFY2(options.error().message.contains(problem), qPrintable(options.error().message));

    // --help wins over anything else on the line.
    Result<ExportOptions> help =
        parseExportArguments(arguments + QStringList{QStringLiteral("--help")});
    QVERIFY(help.ok());
    QVERIFY(help.value().help);
}

void tst_ResultsExport::everyKeptRunOneRowNewestLast() {
    test::ExportFamily family;
    addRuns(family);
    family.addTornRecord();
    const QStringList before = filesUnder(family.root());
    Result<Exported> exported = exportOffline({family.programFolder(), {}, {}, {}});
    QVERIFY2(exported.ok(), exported.ok() ? "" : qPrintable(exported.error().message));
    // Names in quotes where they hold a comma, quotes or a line break; the
    // withdrawn student is still named; a number without a roster entry has
    // no name and no grade. Earned points against the default reference time
    // 50 (25 s: 15, 50 s: 10, 20 s: 15); list points from the target times.
    QCOMPARE(exported.value().csv,
             csv({QStringLiteral("2026-12-01,09:05:30,1,\"田中, ゆい\",小1,1,25,ok,15,5"),
                  QStringLiteral("2026-12-02,15:00:00,2,\"山田\"\"太郎\"\"\",中3,2,,timeout,0,0"),
                  QStringLiteral("2026-12-03,10:00:00,3,\"森\r\nゆうと\",小3,3,,failed,0,0"),
                  QStringLiteral("2026-12-04,23:59:59,4,あべ,大+,4,50,ok,10,4"),
                  QStringLiteral("2026-12-05,00:00:01,50,,,1,20,ok,15,6")}));
    // Nothing written: not even the home-use switch the program creates.
    QCOMPARE(filesUnder(family.root()), before);
}

void tst_ResultsExport::filters_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("student");
    QTest::addColumn<QList<int>>("students");
    QTest::newRow("all") << QDate() << QDate() << -1 << QList<int>{1, 2, 3, 4, 50};
    QTest::newRow("both days included")
        << QDate(2026, 12, 2) << QDate(2026, 12, 4) << -1 << QList<int>{2, 3, 4};
    QTest::newRow("from the last day") << QDate(2026, 12, 5) << QDate() << -1 << QList<int>{50};
    QTest::newRow("to the first day") << QDate() << QDate(2026, 12, 1) << -1 << QList<int>{1};
    QTest::newRow("one student") << QDate() << QDate() << 3 << QList<int>{3};
    QTest::newRow("one student outside the days")
        << QDate(2026, 12, 4) << QDate() << 3 << QList<int>{};
    QTest::newRow("one day") << QDate(2026, 12, 3) << QDate(2026, 12, 3) << -1 << QList<int>{3};
}

void tst_ResultsExport::filters() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, student);
    QFETCH(QList<int>, students);
    test::ExportFamily family;
    addRuns(family);
    ExportOptions options{family.programFolder(), {}, {}, {}};
    if (from.isValid())
        options.from = from;
    if (to.isValid())
        options.to = to;
    if (student >= 0)
        options.student = student;
    Result<Exported> exported = exportOffline(options);
    QVERIFY(exported.ok());
    QCOMPARE(studentsOf(exported.value().csv), students);
}

void tst_ResultsExport::noResultsYet() {
    test::ExportFamily family;
    Result<Exported> exported = exportOffline({family.programFolder(), {}, {}, {}});
    QVERIFY(exported.ok());
    QCOMPARE(exported.value().csv, csv({}));
}

void tst_ResultsExport::referenceTimes_data() {
    QTest::addColumn<QString>("serverFile"); // empty: none
    QTest::addColumn<QString>("page");       // the program information answered, empty: none
    QTest::addColumn<QList<int>>("earned");  // of the runs of students 50 and 4
    QTest::addColumn<QString>("note");
    QTest::newRow("offline: the default 50")
        << QString() << QString() << QList<int>{15, 10} << QStringLiteral("既定値（");
    QTest::newRow("the server's times")
        << kServer + u'\n' << QStringLiteral("x_a_b_25_35_40_100_") << QList<int>{10, 15}
        << QStringLiteral("ランキングサーバー http://127.0.0.1:9 の番組情報から");
    QTest::newRow("a server that does not answer: the default")
        << kServer + QStringLiteral("/\n") << QString() << QList<int>{15, 10}
        << QStringLiteral("既定値（ランキングサーバー http://127.0.0.1:9 が答えません）");
}

void tst_ResultsExport::referenceTimes() {
    QFETCH(QString, serverFile);
    QFETCH(QString, page);
    QFETCH(QList<int>, earned);
    QFETCH(QString, note);
    test::ExportFamily family;
    family.addRun(QDate(2026, 12, 1), QTime(9, 0), 50, 1, 25);
    family.addRun(QDate(2026, 12, 1), QTime(9, 1), 4, 4, 50);
    if (!serverFile.isEmpty())
        family.writeText(QStringLiteral("ランキングサーバー.txt"), serverFile);
    test::FakePageReader reader;
    if (!page.isEmpty())
        reader.pages.insert(kInfoAddress, page);
    Result<Exported> exported = exportResults({family.programFolder(), {}, {}, {}}, kToday, reader);
    QVERIFY2(exported.ok(), exported.ok() ? "" : qPrintable(exported.error().message));
    QVERIFY2(exported.value().referenceNote.contains(note),
             qPrintable(exported.value().referenceNote));
    QCOMPARE(reader.reads, serverFile.isEmpty() ? QStringList() : QStringList{kInfoAddress});
    QList<int> points;
    for (const QByteArray& line : exported.value().csv.split('\n'))
        if (line.startsWith("2026-"))
            points.append(line.split(',')[8].toInt());
    QCOMPARE(points, earned);
}

void tst_ResultsExport::earnedPointsAddUpToTheCounters() {
    test::ExportFamily family;
    // Rates 1, 1.5, 0.7 and 1 on levels 1 to 4.
    family.writeText(
        QStringLiteral("abc1/タイム回数データ.txt"),
        QStringLiteral("\"目標Time\",\"最低Time\",\"ｸﾘｱﾎﾟｲﾝﾄ\",\"ｸﾘｱ回数\",\"ﾎﾟｲﾝﾄ倍率\","
                       "\"禁回\",\"禁点\",\"判期間\",\"禁期間\",,,\n"
                       "30,60,100,5,1,0,200,30,1,,,\n"
                       "35,70,100,5,1.5,0,200,30,1,,,\n"
                       "40,80,100,5,0.7,0,200,30,1,,,\n"
                       "45,90,100,5,1,0,200,30,1,,,\n"));
    const int times[] = {3, 12, 25, 31, 44, 60, 99, 140, 250, 4999, 5000, 99998, 99999, -7};
    int day = 1;
    for (int seconds : times) {
        for (int level = 1; level <= 4; ++level) {
            family.addRun(QDate(2026, 11, day % 28 + 1), QTime(10, level), 4, level, seconds);
            family.addRun(QDate(2026, 11, day % 28 + 1), QTime(11, level), 50, level, seconds + 1);
        }
        ++day;
    }
    test::FakePageReader reader;
    family.writeText(QStringLiteral("ランキングサーバー.txt"), kServer + u'\n');
    reader.pages.insert(kInfoAddress, QStringLiteral("x_a_b_20_0_45.5_130_"));
    Result<Exported> exported = exportResults({family.programFolder(), {}, {}, {}}, kToday, reader);
    QVERIFY2(exported.ok(), exported.ok() ? "" : qPrintable(exported.error().message));
    std::map<std::pair<int, int>, long long> sums; // (level, student) -> earned points
    for (const QByteArray& line : exported.value().csv.split('\n')) {
        if (!line.startsWith("2026-"))
            continue;
        const QList<QByteArray> fields = line.split(',');
        sums[{fields[5].toInt(), fields[2].toInt()}] += fields[8].toInt();
    }

    // The board's counters over the same file, with the same reference times.
    auto loaded = std::make_unique<ResultsState>();
    results::fillLoadedResults(
        *loaded, results::decodeRecords(family.readBytes(test::ExportFamily::resultsFile())));
    CriteriaState criteria;
    QVERIFY(criteria::loadCriteria(criteria, family.dataFolder() + criteria::kCriteriaFileName));
    auto server = std::make_unique<ServerLevelState>();
    ranking::applyProgramInfo(QStringLiteral("x_a_b_20_0_45.5_130_"), *server);
    auto counters = std::make_unique<AggregateState>();
    results::resetAggregates(*counters);
    results::aggregateRuns(*counters, loaded->loadedRecords, criteria, server->referenceTimes,
                           serialDay(kToday));
    QCOMPARE(sums.size(), std::size_t{8});
    for (const auto& [key, sum] : sums)
        QCOMPARE(sum, static_cast<long long>(counters->pointTotals.at(key.first, key.second)));
}

void tst_ResultsExport::rootElsewhere() {
    // The family's root on a "server"; the program folder on this computer,
    // its path file naming that root, with no results of its own.
    test::ExportFamily family;
    family.addRun(QDate(2026, 12, 1), QTime(9, 0), 4, 2, 30);
    QTemporaryDir local;
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("abc1")));
    QFile pathFile(local.path() + QStringLiteral("/パスデータ.txt"));
    QVERIFY(pathFile.open(QIODevice::WriteOnly));
    pathFile.write(family.readBytes(QStringLiteral("パスデータ.txt")));
    pathFile.close();
    family.remove(QStringLiteral("パスデータ.txt")); // only the local one names the root

    Result<Exported> exported = exportOffline({local.path() + QStringLiteral("/abc1"), {}, {}, {}});
    QVERIFY2(exported.ok(), exported.ok() ? "" : qPrintable(exported.error().message));
    QCOMPARE(exported.value().csv,
             csv({QStringLiteral("2026-12-01,09:00:00,4,あべ,大+,2,30,ok,12,5")}));

    // A root whose folder of that name is missing is named, not taken for no runs.
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("xyz9")));
    Result<Exported> missing = exportOffline({local.path() + QStringLiteral("/xyz9"), {}, {}, {}});
    QVERIFY(!missing.ok());
    QVERIFY2(missing.error().message.contains(family.root() + QStringLiteral("xyz9/")),
             qPrintable(missing.error().message));
}

void tst_ResultsExport::badFamily_data() {
    QTest::addColumn<QString>("file"); // relative to the root; "-" removes, else written
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("named"); // relative to the root
    QTest::addColumn<QString>("problem");
    QTest::newRow("no program folder")
        << QString() << QString() << QStringLiteral("nothing") << QStringLiteral("がありません");
    QTest::newRow("no path file") << QStringLiteral("パスデータ.txt") << QStringLiteral("-")
                                  << QStringLiteral("パスデータ.txt")
                                  << QStringLiteral("がありません");
    QTest::newRow("short settings")
        << QStringLiteral("共通データ.txt") << QStringLiteral("4,\"a\",0\n")
        << QStringLiteral("共通データ.txt") << QStringLiteral("項目が足りません");
    QTest::newRow("no roster") << QStringLiteral("新名簿.txt") << QStringLiteral("-")
                               << QStringLiteral("新名簿.txt") << QStringLiteral("がありません");
    QTest::newRow("short roster entry")
        << QStringLiteral("新名簿.txt") << QStringLiteral("1,2019,0,0,\"a\"\n")
        << QStringLiteral("新名簿.txt") << QStringLiteral("項目が足りません");
    QTest::newRow("roster not CP932") << QStringLiteral("新名簿.txt") << QStringLiteral("bytes")
                                      << QStringLiteral("新名簿.txt") << QStringLiteral("CP932");
    QTest::newRow("no criteria") << QStringLiteral("abc1/タイム回数データ.txt")
                                 << QStringLiteral("-")
                                 << QStringLiteral("abc1/タイム回数データ.txt")
                                 << QStringLiteral("がありません");
    QTest::newRow("results file is a folder")
        << QStringLiteral("abc1/成績累積データ.dat/x") << QStringLiteral("x\n")
        << QStringLiteral("abc1/成績累積データ.dat") << QStringLiteral("フォルダ");
    QTest::newRow("ranking server file not CP932")
        << QStringLiteral("ランキングサーバー.txt") << QStringLiteral("bytes")
        << QStringLiteral("ランキングサーバー.txt") << QStringLiteral("CP932");
}

void tst_ResultsExport::badFamily() {
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(QString, named);
    QFETCH(QString, problem);
    test::ExportFamily family;
    addRuns(family);
    if (content == u"-")
        family.remove(file);
    else if (content == u"bytes")
        family.writeBytes(file, QByteArray("1,2019,0,0,\"\x82\",0,\"\",\"\"\r\n"));
    else if (!file.isEmpty()) {
        if (file.startsWith(test::ExportFamily::resultsFile()))
            family.remove(test::ExportFamily::resultsFile());
        family.writeText(file, content);
    }
    const QString folder = file.isEmpty() ? family.root() + named : family.programFolder();
    Result<Exported> exported = exportOffline({folder, {}, {}, {}});
    QVERIFY(!exported.ok());
    const QString message = exported.error().message;
    QVERIFY2(message.contains(family.root() + named), qPrintable(message));
    QVERIFY2(message.contains(problem), qPrintable(message));
}

QTEST_GUILESS_MAIN(tst_ResultsExport)
#include "tst_resultsexport.moc"
