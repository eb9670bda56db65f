#include "FamilyFixture.h"
#include "board/OverPractice.h"
#include "board/UnlockKey.h"

#include <QDate>
#include <QProcess>
#include <QTest>

using namespace kavoret;

class tst_PasswordTool : public QObject {
    Q_OBJECT
private slots:
    void printsThisMonthsPassword_data();
    void printsThisMonthsPassword();
    void makesAKeyOnce();
    void familyErrorsNameTheFile();
    void help();
    void badArgumentsGiveUsage_data();
    void badArgumentsGiveUsage();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(KAVORET_PASSWORD_TOOL), arguments);
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // A family with its roster, as the tool looks for it.
    static void addRoster(const test::FamilyFixture& family) {
        family.writeText(QStringLiteral("新名簿.txt"),
                         QStringLiteral("12,2015,0,0,\"いとう\",0,\"\",\"\"\n"));
    }

    // The passwords the tool may print: asked for the days around the run, so
    // a month ending meanwhile cannot fail the test.
    static QStringList expected(int student, int level, quint64 key, const QDate& before,
                                const QDate& after) {
        QStringList values;
        for (const QDate& date : {before, after})
            values.append(QString::number(board::unlockPassword(student, date.year(), date.month(),
                                                                level, 801, key)) +
                          u'\n');
        return values;
    }
};

void tst_PasswordTool::printsThisMonthsPassword_data() {
    QTest::addColumn<int>("student");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("keyFile"); // empty: none
    QTest::addColumn<quint64>("key");
    QTest::newRow("no key file: the built-in key")
        << 12 << 2 << QString() << quint64(board::kBuiltInUnlockKey);
    QTest::newRow("the family's key")
        << 12 << 2 << QStringLiteral("00000000000000ff\n") << quint64(0xff);
    QTest::newRow("lowest") << 0 << 1 << QStringLiteral("0123456789abcdef\n")
                            << quint64(0x0123456789abcdefULL);
    QTest::newRow("highest") << 9999 << 100 << QString() << quint64(board::kBuiltInUnlockKey);
}

void tst_PasswordTool::printsThisMonthsPassword() {
    QFETCH(int, student);
    QFETCH(int, level);
    QFETCH(QString, keyFile);
    QFETCH(quint64, key);
    test::FamilyFixture family;
    addRoster(family);
    if (!keyFile.isEmpty())
        family.writeText(board::kUnlockKeyFileName, keyFile);
    const QDate before = QDate::currentDate();
    const Run result = run({family.root(), QString::number(student), QString::number(level)});
    const QDate after = QDate::currentDate();
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(expected(student, level, key, before, after).contains(result.out),
             qPrintable(result.out));
}

void tst_PasswordTool::makesAKeyOnce() {
    test::FamilyFixture family;
    addRoster(family);
    const QString keyFile = family.root() + board::kUnlockKeyFileName;
    const Run made = run({QStringLiteral("--make-key"), family.root()});
    QCOMPARE(made.err, QString());
    QCOMPARE(made.exitCode, 0);
    QCOMPARE(made.out, keyFile + u'\n');
    const Result<quint64> key = board::readUnlockKey(family.root());
    QVERIFY(key.ok());
    QVERIFY(key.value() != board::kBuiltInUnlockKey);

    // The passwords now follow the new key.
    const QDate before = QDate::currentDate();
    const Run password = run({family.root(), QStringLiteral("12"), QStringLiteral("2")});
    const QDate after = QDate::currentDate();
    QCOMPARE(password.exitCode, 0);
    QVERIFY2(expected(12, 2, key.value(), before, after).contains(password.out),
             qPrintable(password.out));

    // A second key is refused and the first stays.
    const QByteArray first = family.readBytes(board::kUnlockKeyFileName);
    const Run again = run({QStringLiteral("--make-key"), family.root()});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.out, QString());
    QVERIFY2(again.err.contains(keyFile), qPrintable(again.err));
    QCOMPARE(family.readBytes(board::kUnlockKeyFileName), first);
}

void tst_PasswordTool::familyErrorsNameTheFile() {
    test::FamilyFixture family;
    addRoster(family);
    family.writeText(board::kUnlockKeyFileName, QStringLiteral("not a key\n"));
    const Run malformed = run({family.root(), QStringLiteral("12"), QStringLiteral("2")});
    QCOMPARE(malformed.exitCode, 1);
    QCOMPARE(malformed.out, QString());
    QVERIFY2(malformed.err.contains(family.root() + board::kUnlockKeyFileName),
             qPrintable(malformed.err));

    // A folder without a roster is no family: no password, no key.
    const QString notFamily = family.dataFolder();
    for (const QStringList& arguments :
         {QStringList{notFamily, QStringLiteral("12"), QStringLiteral("2")},
          QStringList{QStringLiteral("--make-key"), notFamily}}) {
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(notFamily) &&
                     result.err.contains(QStringLiteral("新名簿.txt")),
                 qPrintable(result.err));
    }
    QVERIFY(!QFileInfo::exists(notFamily + board::kUnlockKeyFileName));
}

void tst_PasswordTool::help() {
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QVERIFY2(result.out.contains(QStringLiteral("usage: kavoret-password ROOT STUDENT LEVEL")),
             qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("--make-key ROOT")), qPrintable(result.out));
}

void tst_PasswordTool::badArgumentsGiveUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    const QString root = QStringLiteral("/tmp");
    QTest::newRow("none") << QStringList();
    QTest::newRow("no root") << QStringList{QStringLiteral("12"), QStringLiteral("2")};
    QTest::newRow("four") << QStringList{root, QStringLiteral("12"), QStringLiteral("2"),
                                         QStringLiteral("3")};
    QTest::newRow("student too large")
        << QStringList{root, QStringLiteral("10000"), QStringLiteral("1")};
    QTest::newRow("negative student")
        << QStringList{root, QStringLiteral("-1"), QStringLiteral("1")};
    QTest::newRow("level 0") << QStringList{root, QStringLiteral("12"), QStringLiteral("0")};
    QTest::newRow("level 101") << QStringList{root, QStringLiteral("12"), QStringLiteral("101")};
    QTest::newRow("not a number") << QStringList{root, QStringLiteral("twelve"),
                                                 QStringLiteral("2")};
    QTest::newRow("trailing text") << QStringList{root, QStringLiteral("12"), QStringLiteral("2x")};
    QTest::newRow("empty student") << QStringList{root, QString(), QStringLiteral("2")};
    QTest::newRow("empty root") << QStringList{QString(), QStringLiteral("12"),
                                               QStringLiteral("2")};
    QTest::newRow("make-key without root") << QStringList{QStringLiteral("--make-key")};
    QTest::newRow("make-key with two") << QStringList{QStringLiteral("--make-key"), root, root};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--key"), root, root};
}

void tst_PasswordTool::badArgumentsGiveUsage() {
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.contains(QStringLiteral("usage:")), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(tst_PasswordTool)
#include "tst_passwordtool.moc"
