#include "FamilyFixture.h"
#include "board/UnlockKey.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace kavoret;
using namespace kavoret::board;

class tst_UnlockKey : public QObject {
    Q_OBJECT
private slots:
    void missingFileGivesTheBuiltInKey();
    void madeKeyIsReadBack();
    void neverReplacesAKey();
    void eachFamilyItsOwnKey();
    void noSuchFolder();
    void readsKeys_data();
    void readsKeys();
    void malformedKeyFile_data();
    void malformedKeyFile();
};

void tst_UnlockKey::missingFileGivesTheBuiltInKey() {
    test::FamilyFixture family;
    const Result<quint64> key = readUnlockKey(family.root());
    QVERIFY(key.ok());
    QCOMPARE(key.value(), kBuiltInUnlockKey);
    QVERIFY(!family.exists(kUnlockKeyFileName)); // reading writes nothing
}

void tst_UnlockKey::madeKeyIsReadBack() {
    test::FamilyFixture family;
    // The root given without its final "/" works alike.
    QVERIFY(makeUnlockKey(QDir::cleanPath(family.root())).ok());
    const QByteArray bytes = family.readBytes(kUnlockKeyFileName);
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{16}\r\n$"));
    QVERIFY2(shape.match(QString::fromLatin1(bytes)).hasMatch(), bytes.constData());
    const Result<quint64> key = readUnlockKey(family.root());
    QVERIFY(key.ok());
    QCOMPARE(key.value(), bytes.left(16).toULongLong(nullptr, 16));
    QVERIFY(key.value() != kBuiltInUnlockKey);
    // Nothing written aside is left behind.
    QCOMPARE(QDir(family.root()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_UnlockKey::neverReplacesAKey() {
    test::FamilyFixture family;
    QVERIFY(makeUnlockKey(family.root()).ok());
    const QByteArray first = family.readBytes(kUnlockKeyFileName);
    const Status again = makeUnlockKey(family.root());
    QVERIFY(!again.ok());
    QVERIFY2(again.error().message.contains(family.root() + kUnlockKeyFileName),
             qPrintable(again.error().message));
    QCOMPARE(family.readBytes(kUnlockKeyFileName), first);

    // Nor a malformed one a teacher may still mend.
    test::FamilyFixture spoilt;
    spoilt.writeText(kUnlockKeyFileName, QStringLiteral("xyz\n"));
    QVERIFY(!makeUnlockKey(spoilt.root()).ok());
    QCOMPARE(spoilt.readBytes(kUnlockKeyFileName), QByteArray("xyz\r\n"));
}

void tst_UnlockKey::eachFamilyItsOwnKey() {
    test::FamilyFixture first;
    test::FamilyFixture second;
    QVERIFY(makeUnlockKey(first.root()).ok());
    QVERIFY(makeUnlockKey(second.root()).ok());
    QVERIFY(readUnlockKey(first.root()).value() != readUnlockKey(second.root()).value());
}

void tst_UnlockKey::noSuchFolder() {
    test::FamilyFixture family;
    const QString missing = family.root() + QStringLiteral("いない");
    const Status made = makeUnlockKey(missing);
    QVERIFY(!made.ok());
    QVERIFY2(made.error().message.contains(missing), qPrintable(made.error().message));
    QVERIFY(!QFileInfo::exists(missing));
}

void tst_UnlockKey::readsKeys_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("key");
    QTest::newRow("as made") << QByteArray("0123456789abcdef\r\n")
                             << quint64(0x0123456789abcdefULL);
    QTest::newRow("quoted") << QByteArray("\"fedcba9876543210\"\r\n")
                            << quint64(0xfedcba9876543210ULL);
    QTest::newRow("capitals, no line end")
        << QByteArray("00000000DEADBEEF") << quint64(0xdeadbeefULL);
    QTest::newRow("blanks around")
        << QByteArray("  ffffffffffffffff  \r\n") << quint64(0xffffffffffffffffULL);
}

void tst_UnlockKey::readsKeys() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, key);
    test::FamilyFixture family;
    family.writeBytes(kUnlockKeyFileName, bytes);
    const Result<quint64> read = readUnlockKey(family.root());
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().message));
    QCOMPARE(read.value(), key);
}

void tst_UnlockKey::malformedKeyFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("項目が 0 個");
    QTest::newRow("two items") << QByteArray("0123456789abcdef,0123456789abcdef\r\n")
                               << QStringLiteral("項目が 2 個");
    QTest::newRow("two lines") << QByteArray("0123456789abcdef\r\n1\r\n")
                               << QStringLiteral("項目が 2 個");
    QTest::newRow("15 digits") << QByteArray("0123456789abcde\r\n")
                               << QStringLiteral("「0123456789abcde」は 16 桁");
    QTest::newRow("17 digits") << QByteArray("0123456789abcdef0\r\n")
                               << QStringLiteral("16 桁の 16 進数ではありません");
    QTest::newRow("not hexadecimal")
        << QByteArray("0123456789abcdeg\r\n") << QStringLiteral("「0123456789abcdeg」");
    QTest::newRow("sign") << QByteArray("+123456789abcdef\r\n")
                          << QStringLiteral("16 桁の 16 進数ではありません");
    QTest::newRow("not CP932") << QByteArray("\x81\r\n") << QStringLiteral("バイト目");
}

void tst_UnlockKey::malformedKeyFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    test::FamilyFixture family;
    family.writeBytes(kUnlockKeyFileName, bytes);
    const Result<quint64> read = readUnlockKey(family.root());
    QVERIFY(!read.ok());
    QVERIFY2(read.error().message.contains(family.root() + kUnlockKeyFileName),
             qPrintable(read.error().message));
    QVERIFY2(read.error().message.contains(problem), qPrintable(read.error().message));
}

QTEST_GUILESS_MAIN(tst_UnlockKey)
#include "tst_unlockkey.moc"
