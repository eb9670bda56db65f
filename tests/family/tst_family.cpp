// kavoret-family's logic: create, update, check and use on a temporary root,
// with stand-in program files (each carrying a build identity as the real ones
// do) and the data of the demo family as the template.
#include "board/UnlockKey.h"
#include "criteria/CriteriaTable.h"
#include "family/Family.h"
#include "frame/Cp932.h"
#include "frame/FolderSetup.h"
#include "frame/SharedState.h"
#include "platform/BuildId.h"
#include "roster/Roster.h"
#include "sound/CueTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kavoret;
using family::CheckReport;
using family::Problem;

namespace {

QByteArray programBytes(const QString& name, const QString& build) {
    return QStringLiteral("stand-in for %1 ").arg(name).toLatin1() +
           KAVORET_MODULE_BUILD_ID_PREFIX + build.toLatin1() + '\0' + "end";
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray cp932Text(const QString& text) {
    Result<QByteArray> bytes = cp932::encode(text);
    return bytes ? bytes.value() : QByteArray();
}

QString describe(const QList<Problem>& problems) {
    QStringList lines;
    for (const Problem& problem : problems)
        lines.append(
            QStringLiteral("%1:%2: %3").arg(problem.file).arg(problem.line).arg(problem.text));
    return lines.join(u'\n');
}

} // namespace

class tst_Family : public QObject {
    Q_OBJECT
private slots:
    void init();

    void createLaysOutAFamilyTheProgramReads();
    void createForHomeSetsTheSwitch();
    void createRefusesAnExistingFamily();
    void createRefusesUnusableOptions_data();
    void createRefusesUnusableOptions();

    void checkFindsNothingInANewFamily();
    void checkNotesAnOlderProgram();
    void checkFindsProblems_data();
    void checkFindsProblems();

    void updateReplacesTheProgramAndKeepsTheData();
    void updateRefusesAFolderThatIsNoFamily();

    void useNamesTheFamilyForTheLauncher();
    void useRefusesAFolderWithoutProgram();

private:
    // Stand-in program files of one build under sources folder name.
    family::Sources makeSources(const QString& name, const QString& build);
    bool create(bool home = false);
    QString root() const { return dir_->filePath(QStringLiteral("school")); }
    QString inRoot(const QString& relative) const { return root() + u'/' + relative; }

    std::unique_ptr<QTemporaryDir> dir_;
    family::Sources sources_;
};

family::Sources tst_Family::makeSources(const QString& name, const QString& build) {
    family::Sources sources;
    sources.programFolder = dir_->filePath(name);
    writeBytes(sources.programFolder + QStringLiteral("/kavoret"),
               programBytes(QStringLiteral("kavoret"), build));
    for (const QString& module : family::moduleNames())
        writeBytes(sources.programFolder + u'/' + module, programBytes(module, build));
    sources.menuProgram = sources.programFolder + QStringLiteral("/kavoret-menu");
    writeBytes(sources.menuProgram, programBytes(QStringLiteral("menu"), build));
    sources.templateFolder = QStringLiteral(KAVORET_TEMPLATE_FOLDER);
    return sources;
}

void tst_Family::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    sources_ = makeSources(QStringLiteral("installed"), QStringLiteral("1.0.56"));
}

bool tst_Family::create(bool home) {
    family::CreateOptions options;
    options.root = root();
    options.schoolNumber = QStringLiteral("1234");
    options.schoolName = QStringLiteral("みどり塾 駅前校");
    options.home = home;
    Result<QStringList> made = family::createFamily(options, sources_);
    if (!made)
        qWarning("%s", qPrintable(made.error().message));
    return made.ok();
}

void tst_Family::createLaysOutAFamilyTheProgramReads() {
    QVERIFY(create());

    // The program's own folder setup reads it, criteria and cue table included.
    SharedState state;
    FolderSetupLoaders loaders;
    loaders.criteria = criteria::loadCriteriaFromDataFolder;
    loaders.cueTable = sound::loadCueTable;
    Status setUp = setUpFolders(state, inRoot(QStringLiteral("kavoret")), loaders);
    QVERIFY2(setUp.ok(), setUp.ok() ? "" : qPrintable(setUp.error().message));
    QCOMPARE(state.folders.rootFolder, root() + u'/');
    QCOMPARE(state.settings.schoolName, QStringLiteral("みどり塾 駅前校"));
    QCOMPARE(state.settings.schoolNumber, QStringLiteral("1234"));
    QCOMPARE(state.settings.schoolYearStartMonth, 4);
    QCOMPARE(state.settings.homeMode, 0);
    QVERIFY(state.criteria.minimumTimes[4] > 0);
    QCOMPARE(state.sound.cues[2].count.isEmpty(), false);

    // The roster holds only the sample line, which is never listed.
    Status loaded = roster::loadRoster(state, QDate(2026, 12, 13));
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : qPrintable(loaded.error().message));
    QCOMPARE(state.roster.count, 0);

    // Text files are code page 932 with CR LF.
    const QByteArray settings = readBytes(inRoot(QStringLiteral("共通データ.txt")));
    QVERIFY(settings.endsWith("\r\n"));
    QVERIFY(settings.contains(cp932Text(QStringLiteral("みどり塾"))));
    const QByteArray rosterBytes = readBytes(inRoot(QStringLiteral("新名簿.txt")));
    QVERIFY(rosterBytes.endsWith("\r\n"));
    QVERIFY(rosterBytes.contains(cp932Text(QStringLiteral("書式"))));

    // The program, its modules and the menu, executable.
    for (const QString& file :
         {QStringLiteral("kavoret/kavoret"), QStringLiteral("起動/プログラムメニューc.exe")}) {
        QVERIFY2(QFileInfo(inRoot(file)).isExecutable(), qPrintable(file));
    }
    for (const QString& module : family::moduleNames())
        QCOMPARE(readBytes(inRoot(QStringLiteral("kavoret/") + module)),
                 readBytes(sources_.programFolder + u'/' + module));
    QVERIFY(QFileInfo::exists(inRoot(QStringLiteral("kavoret/PageName.htm"))));

    // The family's own key of the unlock passwords.
    Result<quint64> key = board::readUnlockKey(root());
    QVERIFY2(key.ok(), key.ok() ? "" : qPrintable(key.error().message));
    QVERIFY(key.value() != board::kBuiltInUnlockKey);
}

void tst_Family::createForHomeSetsTheSwitch() {
    QVERIFY(create(true));
    SharedState state;
    Status setUp = setUpFolders(state, inRoot(QStringLiteral("kavoret")), {});
    QVERIFY(setUp.ok());
    QCOMPARE(state.settings.homeMode, 1);
}

void tst_Family::createRefusesAnExistingFamily() {
    QVERIFY(create());
    const QString rosterPath = inRoot(QStringLiteral("新名簿.txt"));
    const QByteArray edited = cp932Text(QStringLiteral("1,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n"));
    QVERIFY(writeBytes(rosterPath, edited));

    family::CreateOptions options;
    options.root = root();
    options.schoolNumber = QStringLiteral("99");
    options.schoolName = QStringLiteral("別の塾");
    Result<QStringList> again = family::createFamily(options, sources_);
    QVERIFY(!again.ok());
    QVERIFY2(again.error().message.contains(QStringLiteral("すでにあります")),
             qPrintable(again.error().message));
    QCOMPARE(readBytes(rosterPath), edited);
}

void tst_Family::createRefusesUnusableOptions_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("number with letters") << "12a"
                                         << "みどり塾"
                                         << "数字だけ";
    QTest::newRow("empty name") << "12"
                                << ""
                                << "塾名が空";
    QTest::newRow("quote in name") << "12"
                                   << "みどり\"塾"
                                   << "使えません";
    QTest::newRow("name outside CP932") << "12"
                                        << "みどり塾 😀"
                                        << "932";
}

void tst_Family::createRefusesUnusableOptions() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, message);
    family::CreateOptions options;
    options.root = root();
    options.schoolNumber = number;
    options.schoolName = name;
    Result<QStringList> made = family::createFamily(options, sources_);
    QVERIFY(!made.ok());
    QVERIFY2(made.error().message.contains(message), qPrintable(made.error().message));
    QVERIFY(!QFileInfo::exists(root()));
}

void tst_Family::checkFindsNothingInANewFamily() {
    QVERIFY(create());
    const CheckReport report =
        family::checkFamily(root(), QDate(2026, 12, 13), QStringLiteral("1.0.56"));
    QVERIFY2(report.problems.isEmpty(), qPrintable(describe(report.problems)));
    QVERIFY(report.notes.isEmpty());
}

void tst_Family::checkNotesAnOlderProgram() {
    QVERIFY(create());
    const CheckReport report =
        family::checkFamily(root(), QDate(2026, 12, 13), QStringLiteral("1.0.57"));
    QVERIFY(report.problems.isEmpty());
    QCOMPARE(report.notes.size(), 1);
    QVERIFY2(report.notes.first().contains(QStringLiteral("kavoret-family update")),
             qPrintable(report.notes.first()));
}

void tst_Family::checkFindsProblems_data() {
    QTest::addColumn<QString>("file");     // relative to the root
    QTest::addColumn<QByteArray>("bytes"); // its new content; empty: the file is removed
    QTest::addColumn<QString>("reported"); // the file the problem names, relative to the root
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");

    const QString sample = QStringLiteral("0,2000,0,0,\"見本\",1,\"\",\"\"\r\n");
    auto roster = [&](const QString& lines) { return cp932Text(sample + lines); };
    QTest::newRow("roster line with seven items")
        << "新名簿.txt" << roster(QStringLiteral("1,2015,0,0,\"山田 花子\",0,\"\"\r\n"))
        << "新名簿.txt" << 2 << "項目が 7 個";
    QTest::newRow("roster birth year in the future")
        << "新名簿.txt" << roster(QStringLiteral("1,2106,0,0,\"山田 花子\",0,\"\",\"\"\r\n"))
        << "新名簿.txt" << 2 << "学年が正しくありません";
    QTest::newRow("roster birth year cut short")
        << "新名簿.txt"
        << roster(QStringLiteral(
               "1,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n2,201,0,0,\"田中 一郎\",0,\"\",\"\"\r\n"))
        << "新名簿.txt" << 3 << "学年が正しくありません";
    QTest::newRow("roster number not a number")
        << "新名簿.txt" << roster(QStringLiteral("一,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n"))
        << "新名簿.txt" << 2 << "番号「一」";
    QTest::newRow("roster number used twice")
        << "新名簿.txt"
        << roster(QStringLiteral(
               "5,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n5,2016,0,0,\"田中 一郎\",0,\"\",\"\"\r\n"))
        << "新名簿.txt" << 3 << "2 行目と同じ";
    QTest::newRow("roster saved as UTF-8")
        << "新名簿.txt"
        << cp932Text(sample) + QStringLiteral("1,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n").toUtf8()
        << "新名簿.txt" << 2 << "コードページ 932";
    QTest::newRow("settings month 13")
        << "共通データ.txt" << cp932Text(QStringLiteral("13,\"塾\",0,0,0,0,0,0,\"塾\",12\r\n"))
        << "共通データ.txt" << 1 << "1〜12";
    QTest::newRow("settings short")
        << "共通データ.txt" << cp932Text(QStringLiteral("4,\"塾\",0,0,0\r\n")) << "共通データ.txt"
        << 0 << "10 個必要";
    QTest::newRow("missing sound")
        << "音フォルダ/seikai1.wav" << QByteArray() << "音フォルダ/新音ファイル.txt" << 1
        << "seikai1.wav」がありません";
    QTest::newRow("missing fixed sound")
        << "音フォルダ/合格.wav" << QByteArray() << "音フォルダ/新音ファイル.txt" << 0
        << "合格.wav」がありません";
    QTest::newRow("cue without its group")
        << "音フォルダ/新音ファイル.txt"
        << cp932Text(QStringLiteral("正解音2,seikai2a,*\r\n間違い音2,machigai2,*\r\n"
                                    "自己最高音2,jikosaikou2,*\r\n不合格音1,fugoukaku1,*\r\n"))
        << "音フォルダ/新音ファイル.txt" << 0 << "「間違い音1」の組がありません";
    QTest::newRow("criteria cut short")
        << "kavoret/タイム回数データ.txt"
        << cp932Text(QStringLiteral(
               "a,b,c,d,e,f,g,h,i,,,\r\n30,60,100,5,1,0,200,30,1,,,\r\n35,70,100,5\r\n"))
        << "kavoret/タイム回数データ.txt" << 3 << "項目の数が合いません";
    QTest::newRow("criteria without level 4")
        << "kavoret/タイム回数データ.txt"
        << cp932Text(
               QStringLiteral("a,b,c,d,e,f,g,h,i,,,\r\n30,60,100,5,1,0,200,30,1,,,\r\n"
                              "30,60,100,5,1,0,200,30,1,,,\r\n30,60,100,5,1,0,200,30,1,,,\r\n"))
        << "kavoret/タイム回数データ.txt" << 0 << "レベル 4 の行がありません";
    QTest::newRow("criteria minimum time 0")
        << "kavoret/タイム回数データ.txt"
        << cp932Text(QStringLiteral("a,b,c,d,e,f,g,h,i,,,\r\n30,60,100,5,1,0,200,30,1,,,\r\n"
                                    "30,0,100,5,1,0,200,30,1,,,\r\n30,60,100,5,1,0,200,30,1,,,\r\n"
                                    "30,60,100,5,1,0,200,30,1,,,\r\n"))
        << "kavoret/タイム回数データ.txt" << 3 << "レベル 2 の目標Time";
    QTest::newRow("results file cut short")
        << "kavoret/成績累積データ.dat" << QByteArray(50, '\0') << "kavoret/成績累積データ.dat" << 0
        << "倍数ではありません";
    QTest::newRow("module of another build")
        << "kavoret/libkavoret_network.so"
        << programBytes(QStringLiteral("network"), QStringLiteral("0.9"))
        << "kavoret/libkavoret_network.so" << 0 << "別の版";
    QTest::newRow("module missing")
        << "kavoret/libkavoret_sound_output.so" << QByteArray()
        << "kavoret/libkavoret_sound_output.so" << 0 << "ファイルがありません";
    QTest::newRow("menu missing") << "起動/プログラムメニューc.exe" << QByteArray()
                                  << "起動/プログラムメニューc.exe" << 0 << "ファイルがありません";
    QTest::newRow("ranking server address")
        << "ランキングサーバー.txt" << cp932Text(QStringLiteral("192.168.1.10:8765\r\n"))
        << "ランキングサーバー.txt" << 1 << "http://";
    QTest::newRow("unlock key not hexadecimal")
        << "やりすぎ禁止解除キー.txt" << cp932Text(QStringLiteral("xyz\r\n"))
        << "やりすぎ禁止解除キー.txt" << 0 << "やりすぎ禁止解除キー.txt";
    QTest::newRow("path file naming another root")
        << "パスデータ.txt" << cp932Text(QStringLiteral("\"/mnt/other/\",0,0,0,0,0,0,0,0,0\r\n"))
        << "パスデータ.txt" << 1 << "/mnt/other/";
}

void tst_Family::checkFindsProblems() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reported);
    QFETCH(int, line);
    QFETCH(QString, text);
    QVERIFY(create());
    if (bytes.isEmpty())
        QVERIFY(QFile::remove(inRoot(file)));
    else
        QVERIFY(writeBytes(inRoot(file), bytes));

    const CheckReport report = family::checkFamily(root(), QDate(2026, 12, 13));
    QVERIFY2(report.problems.size() == 1, qPrintable(describe(report.problems)));
    const Problem& problem = report.problems.first();
    QCOMPARE(problem.file, inRoot(reported));
    QCOMPARE(problem.line, line);
    QVERIFY2(problem.text.contains(text), qPrintable(problem.text));
}

void tst_Family::updateReplacesTheProgramAndKeepsTheData() {
    QVERIFY(create());
    // Data the school has made since.
    const QString results = inRoot(QStringLiteral("kavoret/成績累積データ.dat"));
    QVERIFY(writeBytes(results, QByteArray(44, 'r')));
    const QString rosterPath = inRoot(QStringLiteral("新名簿.txt"));
    const QByteArray rosterBytes =
        cp932Text(QStringLiteral("1,2015,0,0,\"山田 花子\",0,\"\",\"\"\r\n"));
    QVERIFY(writeBytes(rosterPath, rosterBytes));
    const QByteArray settings = readBytes(inRoot(QStringLiteral("共通データ.txt")));
    const QByteArray key = readBytes(board::unlockKeyPath(root()));
    QVERIFY(!key.isEmpty());

    // A program still running keeps the file it was started from.
    QFile running(inRoot(QStringLiteral("kavoret/kavoret")));
    QVERIFY(running.open(QIODevice::ReadOnly));

    const family::Sources newer = makeSources(QStringLiteral("newer"), QStringLiteral("1.0.57"));
    Result<QList<family::Replaced>> replaced = family::updateFamily(root(), newer);
    QVERIFY2(replaced.ok(), replaced.ok() ? "" : qPrintable(replaced.error().message));
    QCOMPARE(replaced.value().size(), 2 + family::moduleNames().size());
    for (const family::Replaced& file : replaced.value()) {
        QVERIFY2(file.changed, qPrintable(file.path));
        QVERIFY2(QFileInfo(file.path).isExecutable(), qPrintable(file.path));
        QVERIFY2(readBytes(file.path).contains("1.0.57"), qPrintable(file.path));
    }
    QVERIFY(running.readAll().contains("1.0.56"));

    QCOMPARE(readBytes(results), QByteArray(44, 'r'));
    QCOMPARE(readBytes(rosterPath), rosterBytes);
    QCOMPARE(readBytes(inRoot(QStringLiteral("共通データ.txt"))), settings);
    QCOMPARE(readBytes(board::unlockKeyPath(root())), key);
    // No new file of the update is left behind.
    QCOMPARE(QDir(inRoot(QStringLiteral("kavoret")))
                 .entryList(QStringList{QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden),
             QStringList());
    const CheckReport report =
        family::checkFamily(root(), QDate(2026, 12, 13), QStringLiteral("1.0.57"));
    QVERIFY2(report.problems.isEmpty(), qPrintable(describe(report.problems)));
    QVERIFY(report.notes.isEmpty());

    // Once current, a second update changes nothing.
    Result<QList<family::Replaced>> again = family::updateFamily(root(), newer);
    QVERIFY(again.ok());
    for (const family::Replaced& file : again.value())
        QVERIFY2(!file.changed, qPrintable(file.path));
}

void tst_Family::updateRefusesAFolderThatIsNoFamily() {
    QVERIFY(QDir().mkpath(root()));
    Result<QList<family::Replaced>> replaced = family::updateFamily(root(), sources_);
    QVERIFY(!replaced.ok());
    QVERIFY2(replaced.error().message.contains(QStringLiteral("ファミリーではありません")),
             qPrintable(replaced.error().message));
    QVERIFY(QDir(root()).isEmpty());
}

void tst_Family::useNamesTheFamilyForTheLauncher() {
    QVERIFY(create());
    const QString config = dir_->filePath(QStringLiteral("etc/kavoret/family"));
    // Given with a trailing separator and a detour, written as the plain path.
    Status used = family::useFamily(root() + QStringLiteral("/../school/"), config);
    QVERIFY2(used.ok(), used.ok() ? "" : qPrintable(used.error().message));
    QCOMPARE(readBytes(config), root().toUtf8() + '\n');
}

void tst_Family::useRefusesAFolderWithoutProgram() {
    QVERIFY(QDir().mkpath(root()));
    const QString config = dir_->filePath(QStringLiteral("etc/kavoret/family"));
    Status used = family::useFamily(root(), config);
    QVERIFY(!used.ok());
    QVERIFY(used.error().message.contains(QStringLiteral("kavoret/kavoret")));
    QVERIFY(!QFileInfo::exists(config));
}

QTEST_GUILESS_MAIN(tst_Family)
#include "tst_family.moc"
