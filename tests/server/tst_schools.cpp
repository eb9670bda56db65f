// The ranking server with a schools file: its pages only under a school's
// token and only for that school, the school's name from the file, other
// schools' students without their names and the limit on a school's writes;
// through the program's own request builders and page reader, on the
// database the test is run for (SQLite or PostgreSQL).

#include "Schools.h"
#include "ServerFixture.h"
#include "frame/SharedState.h"
#include "platform/CurlPageReader.h"
#include "ranking/OnlineFigures.h"
#include "ranking/PageParsers.h"
#include "ranking/RankingRequests.h"

#include <QTest>
#include <memory>

using namespace kavoret;
using ranking::Place;

namespace {

const QDate kToday(2024, 5, 3);
const QTime kNow(10, 11, 12);

const QString kTokenA = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kTeacherA = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kTokenB = QStringLiteral("bbbbbbbbbbbbbbbb2222222222222222");
const QString kTeacherB = QStringLiteral("cccccccccccccccc3333333333333333");

QByteArray schoolsText() {
    return QStringLiteral("\xfeff# number token teacher-token name\n"
                          "1234 %1 %2 本町塾 本校\n"
                          "\n"
                          "77\t%3\t%4\t駅前 ゼミ\r\n")
        .arg(kTokenA, kTeacherA, kTokenB, kTeacherB)
        .toUtf8();
}

void setFigures(SharedState& state, int level, int points, int runs, int bestTime) {
    const int student = state.student.studentNo;
    state.aggregates.pointTotals.at(level, student) = points;
    state.aggregates.validRunCounts.at(level, student) = static_cast<std::int16_t>(runs);
    state.results.bestTimes.at(level, student) = bestTime;
}

server::Upload directUpload(const QString& school, int student, qint64 points, const QString& name,
                            int birthYear) {
    server::Upload upload;
    upload.key = {school, 0, student, 801, 1};
    upload.schoolName = QStringLiteral("送られた塾名");
    upload.studentName = name;
    upload.birthYear = birthYear;
    upload.softName = QStringLiteral("タイピング");
    upload.runDate = QStringLiteral("2024-05-03");
    upload.runTime = QStringLiteral("10:00:00");
    upload.receivedAt = QStringLiteral("2024-05-03 10:00:00");
    upload.points = points;
    upload.runs = 1;
    upload.bestTime = 40;
    return upload;
}

// The path and query of each page, for school "1234" unless told.
QStringList everyPage(const QString& school) {
    const QString s = school;
    return {
        QStringLiteral("BenkyouTuikaKousin.php?JukuNo=%1&JukuName=a&SeitoNo=5&SeitoUmare=2012"
                       "&SeitoName=b&SoftGroup=1&SoftNo=801&SoftName=c&Level=1"
                       "&JisshiDate1=2024-05-03&JisshiTime1=10:11:12&point=120&kaisuu=7&athome=0"
                       "&KirokuTime=33")
            .arg(s),
        QStringLiteral("BenkyouKakoHenkou.php?athome=0&JukuNo=%1&SeitoNo=5&SoftNo=801&Level=1"
                       "&hiduke1=2024-5-3&kaisuu1=1&pointo1=12&saikoutime1=45")
            .arg(s),
        QStringLiteral("BenkyouTuikaKousinGouhinomi.php?JukuNo=%1&SeitoNo=5&SoftNo=801&Level=1"
                       "&gouhi=1&athome=0")
            .arg(s),
        QStringLiteral("BenkyouKakoHyoujiVB.php?athome=&JukuNo=%1&SeitoNo=5&SoftNo=801&Level=1")
            .arg(s),
        QStringLiteral("BenkyouHyouji0022.php?SoftNo=801&Level=1&prgname=x&Seitbangou=5&JukuNo=%1")
            .arg(s),
        QStringLiteral("BenkyouHyouji002.php?SoftNo=801&Level=1&prgname=x&Seitbangou=5&JukuNo=%1")
            .arg(s),
        QStringLiteral("BenkyouKakoHyouji.php?athome=0&JukuNo=%1&SeitoNo=5&SoftNo=801&Level=1")
            .arg(s),
        QStringLiteral("BenkyouGouhiHyoujikojin.php?JukuNo=%1&SeitoNo=5&SSS=801").arg(s),
        QStringLiteral("BenkyouGouhiHyouji.php?JukuNo=%1&SeitoNo=5&SSS=801").arg(s),
    };
}

} // namespace

class tst_Schools : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void schoolsFileIsRead();
    void schoolsFileProblems_data();
    void schoolsFileProblems();
    void loopbackHosts_data();
    void loopbackHosts();
    void logsShowNoToken_data();
    void logsShowNoToken();

    void noSchoolsTokenGetsNothing_data();
    void noSchoolsTokenGetsNothing();
    void anotherSchoolsNumberIsRefused_data();
    void anotherSchoolsNumberIsRefused();
    void programsOwnRequestsUnderTheTokenAddress();
    void otherSchoolsStudentsShownWithoutNames();
    void schoolNameComesFromTheFile();
    void writesOfASchoolAreLimited();

private:
    QString read(const QString& address) { return reader_.read(address); }
    test::HttpAnswer get(const QString& target) {
        return test::httpGet(fixture_.port(), target.toStdString());
    }
    // Nothing at all stored for student 5 of either school.
    void verifyNothingStored();

    server::Schools schools_;
    test::ServerFixture fixture_;
    CurlPageReader reader_;
    std::unique_ptr<SharedState> state_;
};

void tst_Schools::init() {
    Result<server::Schools> schools =
        server::Schools::parse(schoolsText(), QStringLiteral("schools.txt"));
    QVERIFY2(schools, qPrintable(schools ? QString() : schools.error().message));
    schools_ = std::move(schools).value();
    Result<server::Programs> programs =
        server::Programs::parse("801 1 40 150\n801 2 45 150\n", QStringLiteral("programs.txt"));
    QVERIFY(programs);
    QString problem;
    bool skip = false;
    if (!fixture_.start(programs.value(), problem, skip, &schools_)) {
        if (skip)
            QSKIP(qPrintable(problem));
        QFAIL(qPrintable(problem));
    }
    fixture_.setNow(QDateTime(kToday, QTime(10, 0)));

    state_ = std::make_unique<SharedState>();
    SharedState& state = *state_;
    state.settings.schoolNumber = QStringLiteral("1234");
    state.settings.schoolName = QStringLiteral("本町塾");
    state.profile.catalogueNumber = 801;
    state.profile.programTitle = QStringLiteral("タイピング");
    state.profile.catalogueNumberList = QStringLiteral("801_802");
    state.student.studentNo = 56;
    state.student.studentName = QStringLiteral("山田　太郎");
    state.roster.birthYears[56] = 2012;
    // What a school's computers write into ランキングサーバー.txt.
    state.settings.rankingServer = fixture_.address() + u'/' + kTokenA;
}

void tst_Schools::cleanup() {
    fixture_.stop();
}

void tst_Schools::verifyNothingStored() {
    for (const QString& school : {QStringLiteral("1234"), QStringLiteral("77")}) {
        Result<std::vector<server::LevelRecord>> levels = fixture_.store().studentLevels(school, 5);
        QVERIFY(levels);
        QVERIFY(levels.value().empty());
        Result<std::vector<server::StoredDay>> days =
            fixture_.store().recentDays({school, 0, 5, 801, 1});
        QVERIFY(days);
        QVERIFY(days.value().empty());
        Result<std::optional<server::StudentInfo>> info = fixture_.store().student(school, 5);
        QVERIFY(info);
        QVERIFY(!info.value());
    }
}

void tst_Schools::schoolsFileIsRead() {
    const server::School* a = schools_.byToken(kTokenA);
    QVERIFY(a);
    QCOMPARE(a->number, QStringLiteral("1234"));
    QCOMPARE(a->name, QStringLiteral("本町塾 本校"));
    QCOMPARE(a->teacherToken, kTeacherA);
    const server::School* b = schools_.byNumber(QStringLiteral("77"));
    QVERIFY(b);
    QCOMPARE(b->name, QStringLiteral("駅前 ゼミ"));
    QCOMPARE(schools_.byTeacherToken(kTeacherB), b);
    // A teacher token is not a student token, nor the other way round.
    QVERIFY(!schools_.byToken(kTeacherA));
    QVERIFY(!schools_.byTeacherToken(kTokenA));
    QVERIFY(!schools_.byToken(kTokenA.left(31)));
    QVERIFY(!schools_.byToken(kTokenA.toUpper()));
    QCOMPARE(schools_.all().size(), std::size_t{2});
}

void tst_Schools::schoolsFileProblems_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray a = "0123456789abcdef0123456789abcdef fedcba9876543210fedcba9876543210";
    const QByteArray b = "bbbbbbbbbbbbbbbb2222222222222222 cccccccccccccccc3333333333333333";
    QTest::newRow("no name") << "1 " + a + "\n"
                             << "s.txt: line 1: expected school number";
    QTest::newRow("no teacher token") << QByteArray("# x\n1 0123456789abcdef0123456789abcdef 塾\n")
                                      << "s.txt: line 2: expected school number";
    QTest::newRow("short teacher token")
        << QByteArray("1 0123456789abcdef0123456789abcdef 0123 塾\n")
        << "s.txt: line 1: the teacher token has 4 characters";
    QTest::newRow("number with a letter") << "12a " + a + " 塾\n"
                                          << "line 1: school number \"12a\"";
    QTest::newRow("number too long") << "12345678901 " + a + " 塾\n"
                                     << "line 1: school number";
    QTest::newRow("number twice") << "1 " + a + " 塾\n\n1 " + b + " 塾\n"
                                  << "line 3: school number 1 is listed twice (first on line 1)";
    QTest::newRow("token too short")
        << QByteArray("1 0123456789abcde fedcba9876543210fedcba9876543210 塾\n")
        << "line 1: the token has 15 characters; it needs 16";
    QTest::newRow("token with a slash")
        << QByteArray("1 0123456789abcdef/123456789abcdef fedcba9876543210fedcba9876543210 塾\n")
        << "line 1: the token may hold only";
    QTest::newRow("token used twice")
        << "1 " + a + " 塾\n2 0123456789abcdef0123456789abcdef " + b.mid(33) + " 塾\n"
        << "line 2: the token is already used on line 1";
    QTest::newRow("teacher token is a student token")
        << "1 " + a + " 塾\n2 " + b.left(32) + " 0123456789abcdef0123456789abcdef 塾\n"
        << "line 2: the teacher token is already used on line 1";
    QTest::newRow("same token twice on a line")
        << QByteArray("1 0123456789abcdef0123456789abcdef 0123456789abcdef0123456789abcdef 塾\n")
        << "line 1: the teacher token is already used on line 1";
    QTest::newRow("long name") << "1 " + a + " " + QByteArray(65, 'x') + "\n"
                               << "line 1: the name is longer than 64";
    QTest::newRow("not utf-8") << "1 " + a + " \x82\xa0\n"
                               << "s.txt: is not UTF-8";
    QTest::newRow("no school") << QByteArray("# only a comment\n\n") << "s.txt: lists no school";
}

void tst_Schools::schoolsFileProblems() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    Result<server::Schools> schools = server::Schools::parse(text, QStringLiteral("s.txt"));
    QVERIFY(!schools);
    QVERIFY2(schools.error().message.contains(message), qPrintable(schools.error().message));
    // A token is never written into a message.
    QVERIFY(!schools.error().message.contains(QStringLiteral("0123456789abcdef")));
}

void tst_Schools::loopbackHosts_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("127.0.0.1") << "127.0.0.1" << false;
    QTest::newRow("127.0.0.2") << "127.0.0.2" << false;
    QTest::newRow("::1") << "::1" << false;
    QTest::newRow("[::1]") << "[::1]" << false;
    QTest::newRow("localhost") << "localhost" << false;
    QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << false;
    QTest::newRow("every address") << "0.0.0.0" << true;
    QTest::newRow("every v6 address") << "::" << true;
    QTest::newRow("school network") << "192.168.1.10" << true;
    QTest::newRow("host name") << "ranking.example" << true;
}

void tst_Schools::loopbackHosts() {
    QFETCH(QString, host);
    QFETCH(bool, reachable);
    QCOMPARE(server::reachableFromOtherComputers(host), reachable);
}

void tst_Schools::logsShowNoToken_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("open server") << QByteArray("/benkyouRanking/BenkyouHyouji002.php")
                                 << QByteArray("/benkyouRanking/BenkyouHyouji002.php");
    QTest::newRow("token") << QByteArray("/0123456789abcdef0123456789abcdef/benkyouRanking/x.php")
                           << QByteArray("/<token>/benkyouRanking/x.php");
    QTest::newRow("token alone") << QByteArray("/0123456789abcdef0123456789abcdef")
                                 << QByteArray("/<token>");
    QTest::newRow("encoded token") << QByteArray("/%30123456789abcdef/benkyouRanking/")
                                   << QByteArray("/<token>/benkyouRanking/");
    QTest::newRow("any other path") << QByteArray("/favicon.ico") << QByteArray("/<token>");
}

void tst_Schools::logsShowNoToken() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, logged);
    QCOMPARE(server::RankingService::pathForLog(path), logged);
}

void tst_Schools::noSchoolsTokenGetsNothing_data() {
    QTest::addColumn<QString>("prefix");
    QTest::newRow("no token") << QString();
    QTest::newRow("unknown token") << "/0123456789abcdef0123456789abcdee";
    QTest::newRow("teacher token") << u'/' + kTeacherA;
    QTest::newRow("token cut short") << u'/' + kTokenA.left(20);
    QTest::newRow("token after the path") << "/benkyouRanking/" + kTokenA;
    QTest::newRow("empty token") << "/";
}

void tst_Schools::noSchoolsTokenGetsNothing() {
    QFETCH(QString, prefix);
    for (const QString& page : everyPage(QStringLiteral("1234"))) {
        const test::HttpAnswer answer = get(prefix + QStringLiteral("/benkyouRanking/") + page);
        QCOMPARE(answer.status, 404);
        QVERIFY(!answer.body.contains("###"));
    }
    QCOMPARE(
        get(prefix + QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801")).status,
        404);
    verifyNothingStored();
    // The log says why without the token.
    QTRY_VERIFY_WITH_TIMEOUT(fixture_.log().size() >= 10, 5000);
    for (const QString& line : fixture_.log())
        QVERIFY2(line.contains(QStringLiteral("no school's token")), qPrintable(line));
}

void tst_Schools::anotherSchoolsNumberIsRefused_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("school");
    QTest::newRow("school 77 under 1234's token") << kTokenA << "77";
    QTest::newRow("school 1234 under 77's token") << kTokenB << "1234";
    QTest::newRow("a school not in the file") << kTokenA << "999";
    QTest::newRow("1234 written otherwise") << kTokenA << "01234";
}

void tst_Schools::anotherSchoolsNumberIsRefused() {
    QFETCH(QString, token);
    QFETCH(QString, school);
    for (const QString& page : everyPage(school)) {
        const test::HttpAnswer answer =
            get(u'/' + token + QStringLiteral("/benkyouRanking/") + page);
        QCOMPARE(answer.status, 403);
        QVERIFY2(answer.body.contains("JukuNo: not the school of the token"), answer.body.data());
    }
    verifyNothingStored();
    Result<std::optional<server::StudentInfo>> other = fixture_.store().student(school, 5);
    QVERIFY(other && !other.value());
    // The program information names no school and answers under any token.
    QCOMPARE(
        get(u'/' + token + QStringLiteral("/benkyouRanking/BenkyouSoftInfoHyouji.php?SoftNo=801"))
            .status,
        200);
}

void tst_Schools::programsOwnRequestsUnderTheTokenAddress() {
    SharedState& state = *state_;
    const QString stored = QStringLiteral("OK\n");
    setFigures(state, 1, 160, 9, 30);
    QCOMPARE(read(ranking::uploadRequest(state, 1, kToday, kNow)), stored);
    state.settings.homeMode = 1;
    setFigures(state, 1, 20, 1, 35);
    QCOMPARE(read(ranking::uploadRequest(state, 1, kToday, kNow)), stored);
    state.settings.homeMode = 0;

    // The finish screen's reads and writes.
    state.aggregates.todayRunCounts.at(1, 56) = 2;
    state.aggregates.todayPointTotals.at(1, 56) = 30;
    state.aggregates.todayTimeSums.at(1, 56) = 70;
    const ranking::RecentDays before =
        ranking::parseRecentDays(read(ranking::recentDaysRequest(state, 1)));
    QVERIFY(before.found);
    QCOMPARE(read(ranking::recentDaysUpdateRequest(state, 1, before, kToday)), stored);
    QCOMPARE(read(ranking::clearNotificationRequest(state, 1, Place::School)), stored);
    QCOMPARE(read(ranking::clearNotificationRequest(state, 1, Place::Home)), stored);

    const ranking::OnlineFigures figures = ranking::net読み込み(reader_, state, 1);
    QCOMPARE(figures.school.points, QStringLiteral("160"));
    QCOMPARE(figures.school.runs, QStringLiteral("9"));
    QCOMPARE(figures.home.points, QStringLiteral("20"));
    QCOMPARE(figures.worldRank, 1.0);
    const ranking::RecentDays after =
        ranking::parseRecentDays(read(ranking::recentDaysRequest(state, 1)));
    QCOMPARE(after.days[0].points, QStringLiteral("30"));

    ServerLevelState server;
    ranking::applyProgramInfo(read(ranking::softInfoRequest(state)), server);
    QCOMPARE(server.referenceTimes[2], 45.0);

    // The pages the program shows.
    for (const QString& address :
         {ranking::rankingPageRequest(state, 1),
          ranking::recentResultsRequest(state, 1, Place::School),
          ranking::personalPassRequest(state), ranking::passListRequest(state)}) {
        QVERIFY(address.startsWith(fixture_.address() + u'/' + kTokenA +
                                   QStringLiteral("/benkyouRanking/")));
        const test::HttpAnswer page = get(address.mid(fixture_.address().size()));
        QCOMPARE(page.status, 200);
        QVERIFY2(QString::fromUtf8(page.body).contains(QStringLiteral("山田　太郎")),
                 qPrintable(address));
    }

    // Stored under the school, with the pass.
    Result<std::vector<server::LevelRecord>> levels = fixture_.store().studentLevels("1234", 56);
    QVERIFY(levels);
    QCOMPARE(levels.value().size(), std::size_t{1});
    QCOMPARE(levels.value()[0].points, 180);
    QVERIFY(levels.value()[0].passed);

    // The same requests from a computer with another school's token address store nothing.
    state.settings.rankingServer = fixture_.address() + u'/' + kTokenB;
    state.student.studentNo = 5;
    const QString upload = ranking::uploadRequest(state, 1, kToday, kNow);
    QCOMPARE(get(upload.mid(fixture_.address().size())).status, 403);
    // The program's reader takes a refusal as an empty page.
    QCOMPARE(read(upload), QString());
    verifyNothingStored();
}

void tst_Schools::otherSchoolsStudentsShownWithoutNames() {
    // In 2024-05 (school year 2024) a student born 2015 is in grade 3.
    QVERIFY(
        fixture_.store().upload(directUpload("77", 1, 500, QStringLiteral("駅前　花子"), 2015)));
    QVERIFY(
        fixture_.store().upload(directUpload("77", 2, 400, QStringLiteral("駅前　次郎"), 2011)));
    QVERIFY(fixture_.store().upload(directUpload("999", 3, 300, QStringLiteral("外部　三郎"), 0)));
    QVERIFY(
        fixture_.store().upload(directUpload("1234", 57, 200, QStringLiteral("本町　友子"), 2012)));
    setFigures(*state_, 1, 100, 4, 38);
    QCOMPARE(read(ranking::uploadRequest(*state_, 1, kToday, kNow)), QStringLiteral("OK\n"));

    const test::HttpAnswer answer =
        get(ranking::rankingPageRequest(*state_, 1).mid(fixture_.address().size()));
    QCOMPARE(answer.status, 200);
    const QString page = QString::fromUtf8(answer.body);
    // Own school's students by name, with the school's name from the file.
    QVERIFY(page.contains(QStringLiteral("本町　友子<span class=\"sub\">本町塾 本校</span>")));
    QVERIFY(page.contains(QStringLiteral("山田　太郎<span class=\"sub\">本町塾 本校</span>")));
    // Other schools' students by grade and school name only.
    QVERIFY(!page.contains(QStringLiteral("駅前　花子")));
    QVERIFY(!page.contains(QStringLiteral("駅前　次郎")));
    QVERIFY(!page.contains(QStringLiteral("外部　三郎")));
    QVERIFY(!page.contains(QStringLiteral("送られた塾名")));
    QVERIFY2(page.contains(QStringLiteral(">1</span></td><td class=\"who\">小3<span class=\"sub\">"
                                          "駅前 ゼミ</span>")),
             qPrintable(page));
    QVERIFY(
        page.contains(QStringLiteral("<td class=\"who\">中1<span class=\"sub\">駅前 ゼミ</span>")));
    QVERIFY(
        page.contains(QStringLiteral("<td class=\"who\">—<span class=\"sub\">ほかの塾</span>")));
    QVERIFY(page.contains(QStringLiteral("あなたは <b>5位</b>")));

    // School 77's own computers see their names, and 1234's students without theirs.
    state_->settings.rankingServer = fixture_.address() + u'/' + kTokenB;
    state_->settings.schoolNumber = QStringLiteral("77");
    state_->student.studentNo = 1;
    const QString other = QString::fromUtf8(
        get(ranking::rankingPageRequest(*state_, 1).mid(fixture_.address().size())).body);
    QVERIFY(other.contains(QStringLiteral("駅前　花子")));
    QVERIFY(!other.contains(QStringLiteral("本町　友子")));
    QVERIFY(!other.contains(QStringLiteral("山田　太郎")));
    QVERIFY(other.contains(
        QStringLiteral("<td class=\"who\">小6<span class=\"sub\">本町塾 本校</span>")));
}

void tst_Schools::schoolNameComesFromTheFile() {
    SharedState& state = *state_;
    state.settings.schoolName = QStringLiteral("偽の塾名");
    setFigures(state, 1, 160, 9, 30);
    QCOMPARE(read(ranking::uploadRequest(state, 1, kToday, kNow)), QStringLiteral("OK\n"));
    QCOMPARE(read(ranking::clearNotificationRequest(state, 1, Place::School)),
             QStringLiteral("OK\n"));

    Result<std::optional<server::StudentInfo>> info = fixture_.store().student("1234", 56);
    QVERIFY(info && info.value());
    QCOMPARE(info.value()->schoolName, QStringLiteral("本町塾 本校"));
    // Also over what an open server stored before the schools file.
    QVERIFY(
        fixture_.store().upload(directUpload("1234", 57, 10, QStringLiteral("本町　友子"), 2012)));
    for (const QString& address :
         {ranking::rankingPageRequest(state, 1), ranking::personalPassRequest(state),
          ranking::passListRequest(state)}) {
        const QString page = QString::fromUtf8(get(address.mid(fixture_.address().size())).body);
        QVERIFY2(page.contains(QStringLiteral("本町塾 本校")), qPrintable(address));
        QVERIFY2(!page.contains(QStringLiteral("偽の塾名")), qPrintable(address));
        QVERIFY2(!page.contains(QStringLiteral("送られた塾名")), qPrintable(address));
    }
}

void tst_Schools::writesOfASchoolAreLimited() {
    const QString a = u'/' + kTokenA + QStringLiteral("/benkyouRanking/");
    const QString b = u'/' + kTokenB + QStringLiteral("/benkyouRanking/");
    const QString notPassed = QStringLiteral("BenkyouTuikaKousinGouhinomi.php?JukuNo=1234&SeitoNo=5"
                                             "&SoftNo=801&Level=1&gouhi=0&athome=0");
    // The clock stands still: a burst of 200 writes, then none.
    for (int i = 0; i < 200; ++i)
        QCOMPARE(get(a + notPassed).status, 200);
    const test::HttpAnswer refused = get(a + everyPage(QStringLiteral("1234"))[0]);
    QCOMPARE(refused.status, 429);
    QVERIFY(refused.body.startsWith("429 Too Many Requests"));
    QCOMPARE(get(a + everyPage(QStringLiteral("1234"))[1]).status, 429);
    QCOMPARE(get(a + everyPage(QStringLiteral("1234"))[2]).status, 429);
    verifyNothingStored();
    // Reads go on, and another school writes as before.
    QCOMPARE(get(a + everyPage(QStringLiteral("1234"))[3]).status, 200);
    QCOMPARE(get(a + everyPage(QStringLiteral("1234"))[5]).status, 200);
    QCOMPARE(get(b + everyPage(QStringLiteral("77"))[0]).status, 200);

    // Half a second gives back 10 writes.
    fixture_.advanceMs(500);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(get(a + notPassed).status, 200);
    QCOMPARE(get(a + notPassed).status, 429);
    // A long pause fills the bucket to the burst and no further.
    fixture_.advanceMs(3600 * 1000);
    QCOMPARE(get(a + everyPage(QStringLiteral("1234"))[0]).status, 200);
    for (int i = 1; i < 200; ++i)
        QCOMPARE(get(a + notPassed).status, 200);
    QCOMPARE(get(a + notPassed).status, 429);
    Result<std::optional<server::PlaceTotals>> totals =
        fixture_.store().totals({QStringLiteral("1234"), 0, 5, 801, 1});
    QVERIFY(totals && totals.value());
    QCOMPARE(totals.value()->points, 120);
}

QTEST_GUILESS_MAIN(tst_Schools)
#include "tst_schools.moc"
