// The school page in real browsers: kavoret-ranking-server started as a program
// with a schools file, uploads stored through the program's own request
// builders under a school's token, then the page opened by the teacher's token
// in the web engine (clicks and the page's state through runJavaScript) and in
// Debian's headless Chromium (the page after its script ran, screenshots at
// desktop and phone widths, a print to A4).

#include "frame/SharedState.h"
#include "platform/CurlPageReader.h"
#include "ranking/RankingRequests.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>
#include <unistd.h>

using namespace kavoret;

namespace {

const QString kServer = QStringLiteral(KAVORET_SERVER_BINARY);
const QString kToken = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");
const QString kTeacher = QStringLiteral("f0e1d2c3b4a5968778695a4b3c2d1e0f");
const QString kOtherToken = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherTeacher = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kHostileName = QStringLiteral("<script>window.hacked=1</script>");

QString listeningAddress(QProcess& server, QByteArray& errors) {
    static const QRegularExpression listening(
        QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    for (int attempt = 0; attempt < 300; ++attempt) {
        server.waitForReadyRead(100);
        errors += server.readAllStandardError();
        const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(errors));
        if (match.hasMatch())
            return match.captured(1);
        if (server.state() == QProcess::NotRunning)
            break;
    }
    return {};
}

// Where screenshots go: KAVORET_SCREENSHOTS, else the test's build folder.
QString screenshotFolder() {
    const QString folder = qEnvironmentVariable("KAVORET_SCREENSHOTS");
    return folder.isEmpty() ? QStringLiteral(QT_TESTCASE_BUILDDIR "/school-screenshots") : folder;
}

} // namespace

class tst_SchoolBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void accessOnlyByTheTeacherToken_data();
    void accessOnlyByTheTeacherToken();
    void pageShowsNamesSortsAndFilters();
    void refreshKeepsSortFilterAndScroll();
    void studentPageHasItsCharts();
    void chromiumShowsAndPrintsThePage();

private:
    void upload(const QString& token, const QString& school, int student, const QString& name,
                int birthYear, int level, int points, int runs, int best);
    QVariant run(const QString& script);
    bool load(const QString& address);
    QString get(const QString& path, int* status = nullptr);
    QStringList chromium(const QStringList& arguments, QString& output);

    QTemporaryDir folder_;
    QProcess server_;
    QString address_;
    std::unique_ptr<QWebEngineView> view_;
};

void tst_SchoolBrowser::initTestCase() {
    QVERIFY(folder_.isValid());
    QFile schools(folder_.filePath(QStringLiteral("schools.txt")));
    QVERIFY(schools.open(QIODevice::WriteOnly));
    schools.write(QStringLiteral("# number token teacher-token name\n"
                                 "1234 %1 %2 本町塾\n"
                                 "5678 %3 %4 駅前塾\n")
                      .arg(kToken, kTeacher, kOtherToken, kOtherTeacher)
                      .toUtf8());
    schools.close();
    QFile programs(folder_.filePath(QStringLiteral("programs.txt")));
    QVERIFY(programs.open(QIODevice::WriteOnly));
    programs.write("801 1 30 150\n801 2 35 150\n801 3 40 150\n801 4 45 150\n");
    programs.close();

    server_.start(kServer,
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                   QStringLiteral("--database"), folder_.filePath(QStringLiteral("r.sqlite")),
                   QStringLiteral("--programs"), programs.fileName(), QStringLiteral("--schools"),
                   schools.fileName()});
    QByteArray errors;
    address_ = listeningAddress(server_, errors);
    QVERIFY2(!address_.isEmpty(), errors.constData());

    // Students of the school, as the program uploads them after runs.
    upload(kToken, QStringLiteral("1234"), 1, QStringLiteral("山田　太郎"), 2014, 1, 120, 6, 31);
    upload(kToken, QStringLiteral("1234"), 1, QStringLiteral("山田　太郎"), 2014, 2, 40, 2, 44);
    upload(kToken, QStringLiteral("1234"), 2, QStringLiteral("佐藤　花子"), 2016, 1, 300, 12, 27);
    upload(kToken, QStringLiteral("1234"), 3, kHostileName, 2014, 1, 80, 4, 36);
    upload(kToken, QStringLiteral("1234"), 4, QStringLiteral("鈴木　一郎"), 2011, 1, 10, 1, 49);
    // A student of another school.
    upload(kOtherToken, QStringLiteral("5678"), 9, QStringLiteral("他校　秘密"), 2014, 1, 999, 40,
           20);

    view_ = std::make_unique<QWebEngineView>();
    view_->resize(1000, 420);
    view_->show();
}

void tst_SchoolBrowser::cleanupTestCase() {
    view_.reset();
    if (server_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(server_.processId()), SIGTERM);
        if (!server_.waitForFinished(10000))
            server_.kill();
    }
}

void tst_SchoolBrowser::upload(const QString& token, const QString& school, int student,
                               const QString& name, int birthYear, int level, int points, int runs,
                               int best) {
    SharedState state;
    state.settings.rankingServer = address_ + u'/' + token;
    state.settings.schoolNumber = school;
    state.settings.schoolName = QStringLiteral("塾");
    state.profile.catalogueNumber = 801;
    state.profile.programTitle = QStringLiteral("タイピング");
    state.student.studentNo = student;
    state.student.studentName = name;
    state.roster.birthYears[student] = birthYear;
    state.aggregates.pointTotals.at(level, student) = points;
    state.aggregates.validRunCounts.at(level, student) = static_cast<std::int16_t>(runs);
    state.results.bestTimes.at(level, student) = best;
    CurlPageReader reader;
    const QString address =
        ranking::uploadRequest(state, level, QDate::currentDate(), QTime::currentTime());
    QCOMPARE(reader.read(address), QStringLiteral("OK\n"));
}

QString tst_SchoolBrowser::get(const QString& path, int* status) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-w"),
                                        QStringLiteral("\n%{http_code}"), address_ + path});
    if (!curl.waitForFinished(15000))
        return {};
    QString out = QString::fromUtf8(curl.readAllStandardOutput());
    const qsizetype end = out.lastIndexOf(u'\n');
    if (status)
        *status = out.mid(end + 1).toInt();
    return out.left(end);
}

QVariant tst_SchoolBrowser::run(const QString& script) {
    QVariant result;
    bool done = false;
    view_->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

bool tst_SchoolBrowser::load(const QString& address) {
    QSignalSpy loaded(view_->page(), &QWebEnginePage::loadFinished);
    view_->load(QUrl(address));
    if (!loaded.wait(20000) || !loaded.first().first().toBool())
        return false;
    // The page's script has run once the table is sorted.
    return QTest::qWaitFor(
        [&] { return run(QStringLiteral("!!document.querySelector('th[aria-sort]')")).toBool(); },
        10000);
}

void tst_SchoolBrowser::accessOnlyByTheTeacherToken_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    const QString escapedName = QStringLiteral("&lt;script&gt;window.hacked=1&lt;/script&gt;");
    const QStringList ours{QStringLiteral("山田"), QStringLiteral("佐藤"), QStringLiteral("鈴木")};
    const QStringList theirs{QStringLiteral("他校"), kHostileName};
    QTest::newRow("no token") << "/school/" << 404 << QStringList() << ours;
    QTest::newRow("school token") << "/" + kToken + "/school/" << 404 << QStringList() << ours;
    QTest::newRow("unknown token")
        << "/00000000000000000000000000000000/school/" << 404 << QStringList() << ours;
    QTest::newRow("another school's teacher") << "/" + kOtherTeacher + "/school/" << 200
                                              << QStringList{QStringLiteral("他校　秘密")} << ours;
    QTest::newRow("teacher") << "/" + kTeacher + "/school/" << 200
                             << QStringList{QStringLiteral("山田　太郎"), escapedName} << theirs;
    QTest::newRow("teacher's refresh")
        << "/" + kTeacher + "/school/table?soft=801" << 200
        << QStringList{QStringLiteral("鈴木　一郎"), escapedName} << theirs;
    QTest::newRow("teacher's csv")
        << "/" + kTeacher + "/school/csv?soft=801" << 200
        << QStringList{QStringLiteral("2,佐藤　花子,")} << QStringList{QStringLiteral("他校")};
    QTest::newRow("teacher's student page")
        << "/" + kTeacher + "/school/student?soft=801&no=3" << 200
        << QStringList{escapedName + QStringLiteral("さん")} << theirs;
    QTest::newRow("another school's student")
        << "/" + kOtherTeacher + "/school/student?soft=801&no=2" << 404 << QStringList() << ours;
}

void tst_SchoolBrowser::accessOnlyByTheTeacherToken() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    int answered = 0;
    const QString body = get(path, &answered);
    QCOMPARE(answered, status);
    for (const QString& text : shown)
        QVERIFY2(body.contains(text), qPrintable(text + u'\n' + body.left(3000)));
    for (const QString& text : absent)
        QVERIFY2(!body.contains(text), qPrintable(text));
}

void tst_SchoolBrowser::pageShowsNamesSortsAndFilters() {
    QVERIFY(load(address_ + u'/' + kTeacher + QStringLiteral("/school/")));
    const QString names = QStringLiteral(
        "Array.from(document.querySelectorAll('#students tbody tr'))"
        ".filter(r => !r.hidden).map(r => r.querySelector('td.name a').textContent).join('|')");
    // By roster number at first; the hostile name is shown as text and never ran.
    QCOMPARE(run(names).toString(),
             QStringLiteral("山田　太郎|佐藤　花子|%1|鈴木　一郎").arg(kHostileName));
    QCOMPARE(run(QStringLiteral("String(window.hacked)")).toString(), QStringLiteral("undefined"));
    QCOMPARE(
        run(QStringLiteral("document.getElementById('today-students').textContent")).toString(),
        QStringLiteral("4"));

    // Level 1's points at school, largest first, then smallest first.
    run(QStringLiteral("document.querySelector('th[data-col=\"3\"]').click()"));
    QCOMPARE(run(names).toString(),
             QStringLiteral("佐藤　花子|山田　太郎|%1|鈴木　一郎").arg(kHostileName));
    run(QStringLiteral("document.querySelector('th[data-col=\"3\"]').click()"));
    QCOMPARE(run(names).toString(),
             QStringLiteral("鈴木　一郎|%1|山田　太郎|佐藤　花子").arg(kHostileName));

    // Grade filter: students 1 and 3 were both born in 2014, the others not.
    const QString grade = run(QStringLiteral("document.querySelector('#students "
                                             "a[href$=\"no=1\"]').closest('tr').dataset.grade"))
                              .toString();
    QVERIFY(!grade.isEmpty());
    run(QStringLiteral("var s = document.getElementById('grade'); s.value = '%1';"
                       "s.dispatchEvent(new Event('change'))")
            .arg(grade));
    QCOMPARE(run(names).toString(), QStringLiteral("%1|山田　太郎").arg(kHostileName));
    QCOMPARE(run(QStringLiteral("document.getElementById('shown').textContent")).toString(),
             QStringLiteral("2人"));
}

void tst_SchoolBrowser::refreshKeepsSortFilterAndScroll() {
    const QString page = address_ + u'/' + kTeacher + QStringLiteral("/school/");
    QVERIFY(load(page));
    const QString names = QStringLiteral(
        "Array.from(document.querySelectorAll('#students tbody tr'))"
        ".filter(r => !r.hidden).map(r => r.querySelector('td.name a').textContent).join('|')");
    // Sorted by level 1's runs, largest first, and filtered to student 1's grade.
    run(QStringLiteral("document.querySelector('th[data-col=\"5\"]').click()"));
    const QString grade = run(QStringLiteral("document.querySelector('#students "
                                             "a[href$=\"no=1\"]').closest('tr').dataset.grade"))
                              .toString();
    run(QStringLiteral("var s = document.getElementById('grade'); s.value = '%1';"
                       "s.dispatchEvent(new Event('change'))")
            .arg(grade));
    run(QStringLiteral("window.scrollTo(0, 120)"));
    const int scrolled = run(QStringLiteral("window.scrollY")).toInt();
    QVERIFY(scrolled > 0);

    // A new student of the same grade uploads; a minute later the page shows
    // the student, in the same order and filter, at the same place.
    upload(kToken, QStringLiteral("1234"), 5, QStringLiteral("高橋　次郎"), 2014, 1, 60, 9, 40);
    run(QStringLiteral("window.realNow = Date.now; Date.now = () => window.realNow() + 61000;"
                       "document.dispatchEvent(new Event('visibilitychange'))"));
    QVERIFY(QTest::qWaitFor([&] { return run(names).toString().contains(QStringLiteral("高橋")); },
                            10000));
    QCOMPARE(run(names).toString(), QStringLiteral("高橋　次郎|山田　太郎|%1").arg(kHostileName));
    QCOMPARE(run(QStringLiteral("document.getElementById('grade').value")).toString(), grade);
    QCOMPARE(run(QStringLiteral("window.scrollY")).toInt(), scrolled);

    // A reload keeps sort and filter too.
    QVERIFY(load(page));
    QCOMPARE(run(names).toString(), QStringLiteral("高橋　次郎|山田　太郎|%1").arg(kHostileName));
}

void tst_SchoolBrowser::studentPageHasItsCharts() {
    QVERIFY(load(address_ + u'/' + kTeacher + QStringLiteral("/school/")));
    run(QStringLiteral("document.querySelector('a[href$=\"no=1\"]').click()"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("document.querySelectorAll('#points-chart svg polyline, "
                                      "#points-chart svg circle').length"))
                       .toInt() > 0;
        },
        20000));
    QVERIFY(run(QStringLiteral("document.title")).toString().contains(QStringLiteral("山田")));
    // Levels 1 and 2 have points: one legend entry each.
    QCOMPARE(run(QStringLiteral("Array.from(document.querySelectorAll('#points-chart svg text'))"
                                ".filter(t => t.textContent.startsWith('レベル')).length"))
                 .toInt(),
             2);
    QVERIFY(run(QStringLiteral("document.querySelector('table.days').textContent"))
                .toString()
                .contains(QStringLiteral("レベル2")));
}

QStringList tst_SchoolBrowser::chromium(const QStringList& arguments, QString& output) {
    const QString binary = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QStringList all{QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--no-first-run"), QStringLiteral("--hide-scrollbars"),
                    QStringLiteral("--user-data-dir=") +
                        folder_.filePath(QStringLiteral("chromium"))};
    if (geteuid() == 0)
        all << QStringLiteral("--no-sandbox");
    all << arguments;
    QProcess process;
    process.start(binary, all);
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    return all;
}

void tst_SchoolBrowser::chromiumShowsAndPrintsThePage() {
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QFAIL("chromium is not installed (scripts/install-deps installs it)");
    const QString page = address_ + u'/' + kTeacher + QStringLiteral("/school/");
    QString dom;
    // The page after its script ran: sorted, and the names shown.
    chromium({QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"), page},
             dom);
    QVERIFY2(dom.contains(QStringLiteral("aria-sort=\"ascending\"")), qPrintable(dom.left(2000)));
    QVERIFY(dom.contains(QStringLiteral("佐藤　花子")));
    QVERIFY(dom.contains(QStringLiteral("&lt;script&gt;window.hacked=1&lt;/script&gt;")));

    QDir().mkpath(screenshotFolder());
    const struct {
        const char* name;
        const char* size;
        QString address;
    } shots[] = {
        {"school-desktop.png", "1280,900", page},
        {"school-phone.png", "390,844", page},
        {"student-desktop.png", "1280,900", page + QStringLiteral("student?soft=801&no=1")},
        {"student-phone.png", "390,844", page + QStringLiteral("student?soft=801&no=1")},
    };
    for (const auto& shot : shots) {
        const QString file = QDir(screenshotFolder()).filePath(QLatin1String(shot.name));
        QFile::remove(file);
        QString output;
        chromium({QStringLiteral("--window-size=") + QLatin1String(shot.size),
                  QStringLiteral("--virtual-time-budget=3000"),
                  QStringLiteral("--screenshot=") + file, shot.address},
                 output);
        QVERIFY2(QFileInfo(file).size() > 10000, shot.name);
        qInfo("screenshot %s", qPrintable(file));
    }

    // Printed, the table lies on A4 landscape pages.
    const QString pdf = folder_.filePath(QStringLiteral("school.pdf"));
    QString output;
    chromium({QStringLiteral("--virtual-time-budget=3000"),
              QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf,
              page},
             output);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    static const QRegularExpression mediaBox(
        QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch match = mediaBox.match(QString::fromLatin1(bytes));
    QVERIFY2(match.hasMatch(), "no page size in the PDF");
    // A4 landscape is 842 x 595 points.
    QVERIFY(qAbs(match.captured(1).toDouble() - 842) < 2);
    QVERIFY(qAbs(match.captured(2).toDouble() - 595) < 2);
}

QTEST_MAIN(tst_SchoolBrowser)
#include "tst_schoolbrowser.moc"
