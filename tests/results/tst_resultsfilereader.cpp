// Reading the results file again after other computers appended to it: only
// what is new, whole records only, and the whole file when it was replaced
// or has shrunk.
#include "RecordingWait.h"
#include "results/LoadedResults.h"
#include "results/ResultsFile.h"
#include "results/ResultsFileReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavoret;
using namespace kavoret::results;

namespace {

ResultRecord run(int student, int level, int seconds) {
    return runRecord(46367, 0.5, student, level, seconds, QStringLiteral("801"));
}

QByteArray bytesOf(const ResultRecord& record) {
    const RecordBytes bytes = encodeRecord(record);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), kRecordSize);
}

// Records whose times count 1, 2, 3...; students 0 are not kept.
QByteArray numbered(int from, int to, int student = 7) {
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes += bytesOf(run(student, 1, i));
    return bytes;
}

bool keepAll(const ResultRecord&) {
    return true;
}

QList<int> secondsOf(const std::vector<ResultRecord>& records) {
    QList<int> seconds;
    for (const ResultRecord& record : records)
        seconds.append(record.seconds);
    return seconds;
}

QList<int> range(int from, int to) {
    QList<int> values;
    for (int i = from; i <= to; ++i)
        values.append(i);
    return values;
}

} // namespace

class tst_ResultsFileReader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsWholeThenOnlyWhatWasAppended();
    void tornLastRecordWaitsForTheNextRead();
    void replacedOrShrunkFileIsReadWhole_data();
    void replacedOrShrunkFileIsReadWhole();
    void missingFileThenCreated();
    void keepsWhatAWholeReadWouldKeep();
    void failureLeavesTheRecordsAndReadsWholeNextTime();

private:
    QString path() const { return dir_->path() + u'/' + kResultsFileName; }
    void writeFile(const QByteArray& bytes) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void appendBytes(const QByteArray& bytes) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    std::unique_ptr<QTemporaryDir> dir_;
    test::RecordingWait wait_;
};

void tst_ResultsFileReader::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    wait_.waits.clear();
}

void tst_ResultsFileReader::readsWholeThenOnlyWhatWasAppended() {
    writeFile(numbered(1, 3));
    ResultsFileReader reader(kMaxLoadedRecords, keepAll);
    ResultsFileReader::Update first = reader.read(path(), wait_);
    QVERIFY(!first.failure);
    QCOMPARE(first.change, ResultsFileReader::Change::Whole);
    QCOMPARE(secondsOf(reader.records()), range(1, 3));

    // Another computer appends two runs the way the program does.
    QVERIFY(!appendRecord(path(), run(8, 2, 4), wait_));
    QVERIFY(!appendRecord(path(), run(9, 3, 5), wait_));
    ResultsFileReader::Update next = reader.read(path(), wait_);
    QCOMPARE(next.change, ResultsFileReader::Change::Appended);
    QCOMPARE(next.appended, 2u);
    QCOMPARE(secondsOf(reader.records()), range(1, 5));
    QCOMPARE(reader.records().back().student, 9);
    QCOMPARE(reader.recordsInFile(), 5);

    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::None);
    QCOMPARE(secondsOf(reader.records()), range(1, 5));
    QVERIFY(wait_.waits.isEmpty());
}

void tst_ResultsFileReader::tornLastRecordWaitsForTheNextRead() {
    writeFile(numbered(1, 2));
    ResultsFileReader reader(kMaxLoadedRecords, keepAll);
    reader.read(path(), wait_);
    // A record still being written: its first 20 bytes are there.
    const QByteArray third = bytesOf(run(7, 1, 3));
    appendBytes(third.left(20));
    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::None);
    QCOMPARE(secondsOf(reader.records()), range(1, 2));

    appendBytes(third.mid(20) + bytesOf(run(7, 1, 4)).left(5));
    const ResultsFileReader::Update update = reader.read(path(), wait_);
    QCOMPARE(update.change, ResultsFileReader::Change::Appended);
    QCOMPARE(update.appended, 1u);
    QCOMPARE(secondsOf(reader.records()), range(1, 3));
}

void tst_ResultsFileReader::replacedOrShrunkFileIsReadWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("shrunk") << "shrunk";
    QTest::newRow("replaced by a new file") << "replaced";
    QTest::newRow("first record rewritten") << "rewritten-first";
    QTest::newRow("last read record rewritten") << "rewritten-last";
    QTest::newRow("emptied") << "emptied";
}

void tst_ResultsFileReader::replacedOrShrunkFileIsReadWhole() {
    QFETCH(QString, how);
    writeFile(numbered(1, 4));
    ResultsFileReader reader(kMaxLoadedRecords, keepAll);
    reader.read(path(), wait_);

    QList<int> expected;
    if (how == u"shrunk") {
        writeFile(numbered(1, 2));
        expected = range(1, 2);
    } else if (how == u"replaced") {
        // Another file of more records moved over the old one (a restored backup).
        const QString other = dir_->path() + QStringLiteral("/other.dat");
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(numbered(11, 16));
        file.close();
        QVERIFY(QFile::remove(path()));
        QVERIFY(QFile::rename(other, path()));
        expected = range(11, 16);
    } else if (how == u"rewritten-first") {
        // The same file (device and inode) written anew with other records.
        writeFile(numbered(21, 25));
        expected = range(21, 25);
    } else if (how == u"rewritten-last") {
        writeFile(numbered(1, 3) + numbered(30, 31));
        expected = {1, 2, 3, 30, 31};
    } else {
        writeFile({});
    }
    const ResultsFileReader::Update update = reader.read(path(), wait_);
    QVERIFY(!update.failure);
    QCOMPARE(update.change, ResultsFileReader::Change::Whole);
    QCOMPARE(secondsOf(reader.records()), expected);
}

void tst_ResultsFileReader::missingFileThenCreated() {
    ResultsFileReader reader(kMaxLoadedRecords, keepAll);
    ResultsFileReader::Update none = reader.read(path(), wait_);
    QVERIFY(!none.failure);
    QVERIFY(reader.records().empty());
    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::None);

    QVERIFY(!appendRecord(path(), run(7, 1, 42), wait_));
    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::Whole);
    QCOMPARE(secondsOf(reader.records()), QList<int>{42});

    // Removed again: no records.
    QVERIFY(QFile::remove(path()));
    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::Whole);
    QVERIFY(reader.records().empty());
}

void tst_ResultsFileReader::keepsWhatAWholeReadWouldKeep() {
    // Cap 4 of the kept records (student not 0), with records that are not
    // kept in between: after every append the reader holds exactly what a
    // whole read of the newest records gives.
    const int cap = 4;
    writeFile(numbered(1, 3) + numbered(4, 4, 0) + numbered(5, 6));
    ResultsFileReader reader(cap, isKeptRecord);
    reader.read(path(), wait_);
    const QList<QByteArray> appends{numbered(7, 7, 0), numbered(8, 8),
                                    numbered(9, 9, 0) + numbered(10, 11), numbered(12, 12, 0),
                                    numbered(13, 16)};
    for (const QByteArray& bytes : appends) {
        appendBytes(bytes);
        const ResultsFileReader::Update update = reader.read(path(), wait_);
        QCOMPARE(update.change, ResultsFileReader::Change::Appended);
        const RecordsRead whole = readNewestRecords(path(), wait_, cap, isKeptRecord);
        QCOMPARE(secondsOf(reader.records()), secondsOf(whole.records));
    }
    QCOMPARE(secondsOf(reader.records()), range(13, 16));
}

void tst_ResultsFileReader::failureLeavesTheRecordsAndReadsWholeNextTime() {
    writeFile(numbered(1, 3));
    ResultsFileReader reader(kMaxLoadedRecords, keepAll);
    reader.read(path(), wait_);
    // A folder where the file should be: an error, the records stay.
    QVERIFY(QFile::remove(path()));
    QVERIFY(QDir().mkdir(path()));
    const ResultsFileReader::Update failed = reader.read(path(), wait_);
    QVERIFY(failed.failure);
    QCOMPARE(secondsOf(reader.records()), range(1, 3));

    QVERIFY(QDir().rmdir(path()));
    writeFile(numbered(1, 3) + numbered(4, 5));
    QCOMPARE(reader.read(path(), wait_).change, ResultsFileReader::Change::Whole);
    QCOMPARE(secondsOf(reader.records()), range(1, 5));
}

QTEST_GUILESS_MAIN(tst_ResultsFileReader)
#include "tst_resultsfilereader.moc"
