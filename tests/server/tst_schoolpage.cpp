// The school page's parts without a browser: the SVG chart, the CSV, the rows
// built from the store's table, escaping, and the store's day rows and school
// queries on the database the test is run for (SQLite or PostgreSQL), filled
// through the program's own request builders.

#include "SchoolPage.h"
#include "SchoolService.h"
#include "ServerFixture.h"
#include "SvgChart.h"
#include "frame/SharedState.h"
#include "platform/CurlPageReader.h"
#include "ranking/RankingRequests.h"

#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using namespace kavoret;
using namespace kavoret::server;

namespace {

const QDateTime kNow(QDate(2024, 5, 3), QTime(16, 30, 0));

int countOf(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

bool wellFormed(const QString& xml, QString& problem) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    problem = reader.errorString();
    return !reader.hasError();
}

SchoolLevel level(int student, int level, qint64 school, qint64 home, qint64 runs, qint64 best,
                  const QString& seen, const QString& passed = QString()) {
    SchoolLevel row;
    row.student = student;
    row.level = level;
    row.schoolPoints = school;
    row.homePoints = home;
    row.runs = runs;
    row.bestTime = best;
    row.lastSeen = seen;
    row.passedDate = passed;
    return row;
}

SchoolTable sampleTable() {
    SchoolTable table;
    table.students = {{12, QStringLiteral("鈴木　花子"), 2015},
                      {3, QStringLiteral("<script>alert(1)</script>"), 2012},
                      {40, QStringLiteral("=HYPERLINK(\"x\")"), 0}};
    SchoolLevel today = level(3, 1, 120, 30, 9, 29, QStringLiteral("2024-05-03 10:11:12"),
                              QStringLiteral("2024-04-20"));
    today.today = true;
    today.todayRuns = 2;
    today.todayPoints = 25;
    table.levels = {today, level(3, 2, 10, 0, 1, 0, QStringLiteral("2024-04-01 09:00:00")),
                    level(12, 1, 55, 0, 3, 41, QStringLiteral("2024-04-19 16:00:00")),
                    level(40, 5, 5, 0, 1, 4000, QStringLiteral("2024-04-20 16:00:00"))};
    return table;
}

school::SchoolView sampleView() {
    return school::buildView(QStringLiteral("本町<塾>"),
                             {{801, QStringLiteral("タイピング")}, {802, QStringLiteral("かな")}},
                             801, 4, sampleTable(), kNow);
}

} // namespace

class tst_SchoolPage : public QObject {
    Q_OBJECT
private slots:
    void roundCeiling_data();
    void roundCeiling();
    void chartDrawsSeriesWithGapsInItsBox();
    void chartWithoutValuesSaysSo();
    void csvCell_data();
    void csvCell();
    void viewPutsTheTableIntoRows();
    void pageEscapesEveryStoredText();
    void csvHasTheTableAsTheExportWritesIt();

    void storeKeepsDaysAndOnlyTheSchool();
    void serviceAnswersPagesOfTheOneSchool_data();
    void serviceAnswersPagesOfTheOneSchool();
    void cleanup();

private:
    bool start();
    void upload(int student, const QString& name, int level, int points, int runs, int best,
                const QString& schoolNumber = QStringLiteral("1234"), int home = 0);

    test::ServerFixture fixture_;
    CurlPageReader reader_;
};

void tst_SchoolPage::roundCeiling_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("ceiling");
    QTest::newRow("nothing") << 0.0 << 1.0;
    QTest::newRow("negative") << -5.0 << 1.0;
    QTest::newRow("one") << 1.0 << 1.0;
    QTest::newRow("three") << 3.0 << 5.0;
    QTest::newRow("seven") << 7.0 << 10.0;
    QTest::newRow("120") << 120.0 << 200.0;
    QTest::newRow("exactly 250") << 250.0 << 250.0;
    QTest::newRow("251") << 251.0 << 500.0;
    QTest::newRow("a fraction") << 0.3 << 0.5;
}

void tst_SchoolPage::roundCeiling() {
    QFETCH(double, value);
    QFETCH(double, ceiling);
    QCOMPARE(svg::roundCeiling(value), ceiling);
}

void tst_SchoolPage::chartDrawsSeriesWithGapsInItsBox() {
    svg::LineChart chart;
    chart.title = QStringLiteral("ポイント <b>");
    chart.width = 400;
    chart.height = 200;
    chart.xLabels = {QStringLiteral("5/1"), QStringLiteral("5/2"), QStringLiteral("5/3"),
                     QStringLiteral("5/4")};
    chart.series = {
        {QStringLiteral("レベル1"), QStringLiteral("#1d4f9e"), {0.0, 50.0, 100.0, 100.0}},
        {QStringLiteral("<script>"), QStringLiteral("#d9534f"), {10.0, std::nullopt, 20.0, 30.0}}};
    const QString svg = svg::lineChart(chart);
    QString problem;
    QVERIFY2(wellFormed(svg, problem), qPrintable(problem + u'\n' + svg));
    // A gap breaks the second line in two.
    QCOMPARE(countOf(svg, QStringLiteral("<polyline")), 3);
    QVERIFY(svg.contains(QStringLiteral("&lt;script&gt;")));
    QVERIFY(!svg.contains(QStringLiteral("<script>")));
    QVERIFY(svg.contains(QStringLiteral("aria-label=\"ポイント &lt;b&gt;\"")));
    // 100 is the top of the axis: the first line ends at the plot's top right
    // corner (x = 400 - 24, y = 10) and starts at its bottom left (46, 160).
    QVERIFY2(svg.contains(QStringLiteral("points=\"46,160 156,85 266,10 376,10\"")),
             qPrintable(svg));
    QVERIFY(svg.contains(QStringLiteral(">100</text>")));
}

void tst_SchoolPage::chartWithoutValuesSaysSo() {
    svg::LineChart chart;
    chart.xLabels = {QStringLiteral("5/3")};
    chart.series = {{QStringLiteral("レベル1"), QStringLiteral("#1d4f9e"), {std::nullopt}}};
    const QString svg = svg::lineChart(chart);
    QString problem;
    QVERIFY2(wellFormed(svg, problem), qPrintable(problem));
    QVERIFY(svg.contains(QStringLiteral("記録がありません")));
    QCOMPARE(countOf(svg, QStringLiteral("<polyline")), 0);
}

void tst_SchoolPage::csvCell_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "山田　太郎"
                           << "山田　太郎";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("formula") << "=1+1"
                             << "'=1+1";
    QTest::newRow("plus") << "+81"
                          << "'+81";
    QTest::newRow("minus") << "-5"
                           << "'-5";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"say \"\"hi\"\"\"";
    QTest::newRow("formula with comma") << "=a,b"
                                        << "\"'=a,b\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("equals inside") << "a=b"
                                   << "a=b";
}

void tst_SchoolPage::csvCell() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(school::csvCell(text), cell);
}

void tst_SchoolPage::viewPutsTheTableIntoRows() {
    const school::SchoolView view = sampleView();
    QCOMPARE(view.programTitle, QStringLiteral("タイピング"));
    // The programs file's four levels and level 5, which a student has figures on.
    QCOMPARE(view.levels, (std::vector<int>{1, 2, 3, 4, 5}));
    QCOMPARE(view.students.size(), std::size_t{3});
    QCOMPARE(view.students[0].student, 3);
    QCOMPARE(view.students[1].student, 12);
    QCOMPARE(view.students[2].student, 40);

    const school::StudentRow& first = view.students[0];
    // Born 2012: in the school year 2024 (from April) in grade 6.
    QVERIFY(first.gradeKnown);
    QCOMPARE(first.grade, 6);
    QCOMPARE(first.gradeLabel, QStringLiteral("小6"));
    QCOMPARE(first.levels[0].schoolPoints, 120);
    QCOMPARE(first.levels[0].homePoints, 30);
    QCOMPARE(first.levels[0].runs, 9);
    QCOMPARE(first.levels[0].bestTime, 29);
    QCOMPARE(first.levels[0].passedDate, QStringLiteral("2024-04-20"));
    QCOMPARE(first.levels[1].bestTime, 0);
    QVERIFY(!first.levels[2].any);
    QCOMPARE(first.lastSeen, QStringLiteral("2024-05-03 10:11:12"));
    QVERIFY(!first.away);
    QVERIFY(first.today);
    QCOMPARE(first.todayRuns, 2);
    QCOMPARE(first.todayPoints, 25);

    // Last seen 14 days before today is marked, 13 days before is not.
    QVERIFY(view.students[1].away);
    QVERIFY(!view.students[2].away);
    QVERIFY(!view.students[1].today);
    QVERIFY(!view.students[2].gradeKnown);
}

void tst_SchoolPage::pageEscapesEveryStoredText() {
    const school::SchoolView view = sampleView();
    for (const QString& page : {school::schoolPage(view), school::schoolFragment(view)}) {
        QVERIFY(!page.contains(QStringLiteral("<script>alert")));
        QVERIFY(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(page.contains(QStringLiteral("=HYPERLINK(&quot;x&quot;)")));
        QVERIFY(page.contains(QStringLiteral("一度も記録を送っていない生徒は表に出ません。")));
        QVERIFY(page.contains(QStringLiteral("student?soft=801&amp;no=3")));
    }
    const QString page = school::schoolPage(view);
    QVERIFY(page.contains(QStringLiteral("本町&lt;塾&gt; 成績一覧")));
    // The page's own script only, from the server itself.
    QCOMPARE(countOf(page, QStringLiteral("<script")), 1);
    QVERIFY(page.contains(QStringLiteral("<script src=\"school.js\"></script>")));
    QVERIFY(page.contains(QStringLiteral("Content-Security-Policy")));
    // Two programs: a chooser with the shown one marked.
    QVERIFY(page.contains(QStringLiteral("<a href=\"./?soft=801\" class=\"on\">タイピング</a>")));
    QVERIFY(page.contains(QStringLiteral("<a href=\"./?soft=802\">かな</a>")));

    school::StudentView student;
    student.schoolName = view.schoolName;
    student.soft = 801;
    student.programTitle = QStringLiteral("<i>タイピング</i>");
    student.levels = view.levels;
    student.row = view.students[0];
    student.today = kNow.date();
    SchoolDay day;
    day.student = 3;
    day.level = 1;
    day.day = QStringLiteral("2024-05-02");
    day.points = 100;
    day.bestTime = 30;
    day.dayRuns = 3;
    day.dayPoints = 40;
    student.days = {day};
    const QString studentHtml = school::studentPage(student);
    QVERIFY(!studentHtml.contains(QStringLiteral("<script>alert")));
    QVERIFY(!studentHtml.contains(QStringLiteral("<i>")));
    QVERIFY(studentHtml.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;さん")));
    QCOMPARE(countOf(studentHtml, QStringLiteral("<svg")), 2);
    QVERIFY(studentHtml.contains(QStringLiteral("<td>5/2</td><td>レベル1</td><td>塾</td>"
                                                "<td class=\"n\">3</td><td class=\"n\">40</td>")));
}

void tst_SchoolPage::csvHasTheTableAsTheExportWritesIt() {
    const QByteArray csv = school::schoolCsv(sampleView());
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5); // heading, three students, the empty rest after the last line end
    QVERIFY(
        lines[0].startsWith(QStringLiteral("番号,名前,学年,レベル1 塾ポイント,レベル1 家ポイント,"
                                           "レベル1 回数,レベル1 ベストタイム(秒),レベル1 合格日,"
                                           "レベル1 最終記録,レベル2 塾ポイント")));
    QCOMPARE(lines[0].count(u','), 3 + 5 * 6 - 1);
    QVERIFY(lines[1].startsWith(QStringLiteral(
        "3,<script>alert(1)</script>,小6,120,30,9,29,2024-04-20,2024-05-03 10:11:12,10,0,1,,,")));
    QVERIFY(lines[3].startsWith(QStringLiteral("40,\"'=HYPERLINK(\"\"x\"\")\",,")));
    // Every row has a cell under every heading (no cell here holds a comma).
    for (const QString& line : lines.mid(1, 3))
        QCOMPARE(line.count(u','), lines[0].count(u','));
}

bool tst_SchoolPage::start() {
    QString problem;
    bool skip = false;
    if (!fixture_.start(Programs(), problem, skip)) {
        if (skip)
            qInfo("%s", qPrintable(problem));
        else
            qWarning("%s", qPrintable(problem));
        return false;
    }
    return true;
}

void tst_SchoolPage::cleanup() {
    fixture_.stop();
}

void tst_SchoolPage::upload(int student, const QString& name, int level, int points, int runs,
                            int best, const QString& schoolNumber, int home) {
    SharedState state;
    state.settings.rankingServer = fixture_.address();
    state.settings.schoolNumber = schoolNumber;
    state.settings.schoolName = QStringLiteral("塾") + schoolNumber;
    state.settings.homeMode = home;
    state.profile.catalogueNumber = 801;
    state.profile.programTitle = QStringLiteral("タイピング");
    state.student.studentNo = student;
    state.student.studentName = name;
    state.roster.birthYears[student] = 2014;
    state.aggregates.pointTotals.at(level, student) = points;
    state.aggregates.validRunCounts.at(level, student) = static_cast<std::int16_t>(runs);
    state.results.bestTimes.at(level, student) = best;
    QCOMPARE(reader_.read(ranking::uploadRequest(state, level, QDate(2024, 5, 3), QTime(9, 0))),
             QStringLiteral("OK\n"));
}

void tst_SchoolPage::storeKeepsDaysAndOnlyTheSchool() {
    if (!start()) {
        if (test::backendUnderTest() == test::Backend::Postgres &&
            test::PostgresCluster::toolFolder().isEmpty())
            QSKIP("PostgreSQL is not installed");
        QFAIL("the server did not start");
    }
    Store& store = fixture_.store();
    // Day one: two uploads of student 5 at level 1, one of student 6, and
    // another school's student of the same number.
    fixture_.setToday(QDate(2024, 5, 2));
    upload(5, QStringLiteral("佐藤"), 1, 40, 2, 45);
    upload(5, QStringLiteral("佐藤"), 1, 70, 3, 38);
    upload(6, QStringLiteral("田中"), 2, 15, 1, 60);
    upload(5, QStringLiteral("他校の生徒"), 1, 900, 30, 20, QStringLiteral("9999"));
    // Day two: student 5 again, at school and at home.
    fixture_.setToday(QDate(2024, 5, 3));
    upload(5, QStringLiteral("佐藤"), 1, 100, 5, 35);
    upload(5, QStringLiteral("佐藤"), 1, 20, 1, 50, QStringLiteral("1234"), 1);

    Result<std::vector<SchoolProgram>> programs = store.schoolPrograms(QStringLiteral("1234"));
    QVERIFY(programs);
    QCOMPARE(programs.value().size(), std::size_t{1});
    QCOMPARE(programs.value()[0].soft, 801);
    QCOMPARE(programs.value()[0].title, QStringLiteral("タイピング"));

    Result<SchoolTable> table =
        store.schoolTable(QStringLiteral("1234"), 801, QStringLiteral("2024-05-03"), std::nullopt);
    QVERIFY(table);
    QCOMPARE(table.value().students.size(), std::size_t{2});
    for (const SchoolStudent& s : table.value().students)
        QVERIFY(s.name != QStringLiteral("他校の生徒"));
    QCOMPARE(table.value().levels.size(), std::size_t{2});
    const SchoolLevel& sato = table.value().levels[0];
    QCOMPARE(sato.student, 5);
    QCOMPARE(sato.level, 1);
    QCOMPARE(sato.schoolPoints, 100);
    QCOMPARE(sato.homePoints, 20);
    QCOMPARE(sato.runs, 6);
    QCOMPARE(sato.bestTime, 35); // the better of both places
    QVERIFY(sato.passedDate.isEmpty());
    QVERIFY(sato.lastSeen.startsWith(QStringLiteral("2024-05-03 ")));
    // Today: what day two added at both places.
    QVERIFY(sato.today);
    QCOMPARE(sato.todayPoints, 30 + 20);
    QCOMPARE(sato.todayRuns, 2 + 1);
    const SchoolLevel& tanaka = table.value().levels[1];
    QCOMPARE(tanaka.student, 6);
    QVERIFY(!tanaka.today);
    QVERIFY(tanaka.lastSeen.startsWith(QStringLiteral("2024-05-02 ")));

    // One student only, with a pass.
    QVERIFY(
        store.setPass({QStringLiteral("1234"), 0, 6, 801, 2}, true, QStringLiteral("2024-05-02")));
    Result<SchoolTable> one =
        store.schoolTable(QStringLiteral("1234"), 801, QStringLiteral("2024-05-03"), 6);
    QVERIFY(one);
    QCOMPARE(one.value().students.size(), std::size_t{1});
    QCOMPARE(one.value().levels.size(), std::size_t{1});
    QCOMPARE(one.value().levels[0].passedDate, QStringLiteral("2024-05-02"));
    QCOMPARE(one.value().levels[0].bestTime, 60);

    Result<std::vector<SchoolDay>> days = store.studentDays(QStringLiteral("1234"), 5, 801);
    QVERIFY(days);
    QCOMPARE(days.value().size(), std::size_t{3});
    const SchoolDay& first = days.value()[0];
    QCOMPARE(first.day, QStringLiteral("2024-05-02"));
    QCOMPARE(first.points, 70);
    QCOMPARE(first.dayPoints, 70);
    QCOMPARE(first.dayRuns, 3);
    QCOMPARE(first.bestTime, 38);
    QCOMPARE(first.uploads, 2);
    QCOMPARE(days.value()[1].day, QStringLiteral("2024-05-03"));

    // The other school sees only its own.
    Result<SchoolTable> other =
        store.schoolTable(QStringLiteral("9999"), 801, QStringLiteral("2024-05-02"), std::nullopt);
    QVERIFY(other);
    QCOMPARE(other.value().students.size(), std::size_t{1});
    QCOMPARE(other.value().students[0].name, QStringLiteral("他校の生徒"));
    QCOMPARE(other.value().levels.size(), std::size_t{1});
    QCOMPARE(other.value().levels[0].todayPoints, 900);
}

void tst_SchoolPage::serviceAnswersPagesOfTheOneSchool_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contains");
    QTest::newRow("page") << QByteArray() << QByteArray() << 200 << "佐藤";
    QTest::newRow("page of a program") << QByteArray() << QByteArray("soft=801") << 200 << "佐藤";
    QTest::newRow("fragment") << QByteArray("table") << QByteArray("soft=801") << 200
                              << "<table id=\"students\"";
    QTest::newRow("csv") << QByteArray("csv") << QByteArray("soft=801") << 200 << "5,佐藤,";
    QTest::newRow("student") << QByteArray("student") << QByteArray("soft=801&no=5") << 200
                             << "佐藤さん";
    QTest::newRow("student of another school")
        << QByteArray("student") << QByteArray("soft=801&no=7") << 404
        << "この生徒の記録はありません。";
    QTest::newRow("student without number")
        << QByteArray("student") << QByteArray("soft=801") << 400 << "400";
    QTest::newRow("bad program") << QByteArray() << QByteArray("soft=x") << 400 << "400";
    QTest::newRow("style") << QByteArray("school.css") << QByteArray() << 200 << "@media print";
    QTest::newRow("script") << QByteArray("school.js") << QByteArray() << 200 << "sessionStorage";
    QTest::newRow("unknown") << QByteArray("../benkyouRanking/x") << QByteArray() << 404 << "404";
}

void tst_SchoolPage::serviceAnswersPagesOfTheOneSchool() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, contains);
    if (!start()) {
        if (test::backendUnderTest() == test::Backend::Postgres &&
            test::PostgresCluster::toolFolder().isEmpty())
            QSKIP("PostgreSQL is not installed");
        QFAIL("the server did not start");
    }
    upload(5, QStringLiteral("佐藤"), 1, 40, 2, 45);
    upload(7, QStringLiteral("他校の生徒"), 1, 40, 2, 45, QStringLiteral("9999"));
    Programs programs;
    SchoolService service(fixture_.store(), programs, [] { return kNow; });
    const Reply reply =
        service.handle(QStringLiteral("1234"), QStringLiteral("本町塾"), page, query);
    QCOMPARE(reply.status, status);
    const QString body = QString::fromUtf8(reply.body);
    QVERIFY2(body.contains(contains), qPrintable(body.left(2000)));
    QVERIFY(!body.contains(QStringLiteral("他校の生徒")));
}

QTEST_GUILESS_MAIN(tst_SchoolPage)
#include "tst_schoolpage.moc"
