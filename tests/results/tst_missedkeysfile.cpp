#include "RecordingWait.h"
#include "results/MissedKeysFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

using namespace kavoret;
using namespace kavoret::results;

namespace {

KeyRun run(int level, const KeyCounts& counts, int clock = 9 * 3600 + 15 * 60 + 30) {
    return KeyRun{QDate(2026, 12, 13), clock, level, counts};
}

// The same lines the append helper writes (see append_helper.cpp).
KeyRun helperRun(int writer, int i) {
    KeyRun r{QDate(2026, 12, 13), i % 86400, writer, {}};
    for (int c = 0; c <= i % 26; ++c)
        r.counts.push_back({QChar(u'a' + c), i, i + 1});
    return r;
}

} // namespace

class tst_MissedKeysFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesTheFileByRosterNumber();
    void writesOneLinePerRun_data();
    void writesOneLinePerRun();
    void refusesLinesOfAnotherShape_data();
    void refusesLinesOfAnotherShape();
    void skipsTornAndMalformedLines();
    void newestTotalsReadBackwardsInAnyPieces_data();
    void newestTotalsReadBackwardsInAnyPieces();
    void missingFileHasNoRuns();
    void unreadableFileIsReportedNotThrown();
    void appendReplacesATornLastLine_data();
    void appendReplacesATornLastLine();
    void twoComputersAppendingKeepEveryLineWhole();

private:
    QString path() const { return dir_->filePath(missedKeysFileName(7)); }
    void writeFile(const QByteArray& bytes) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readFile() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    test::RecordingWait wait_;
};

void tst_MissedKeysFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    wait_ = {};
}

void tst_MissedKeysFile::namesTheFileByRosterNumber() {
    QCOMPARE(missedKeysFileName(7), QStringLiteral("ミスキー7.txt"));
    QCOMPARE(missedKeysFileName(1234), QStringLiteral("ミスキー1234.txt"));
}

void tst_MissedKeysFile::writesOneLinePerRun_data() {
    QTest::addColumn<KeyCounts>("counts");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("letters") << KeyCounts{{u'a', 0, 3}, {u'b', 2, 5}}
                             << QByteArray("2026-12-13,09:15:30,4,a=0/3,b=2/5\r\n");
    QTest::newRow("no key judged") << KeyCounts{} << QByteArray("2026-12-13,09:15:30,4\r\n");
    QTest::newRow("underscore and capitals as they are")
        << KeyCounts{{u'A', 1, 1}, {u'_', 0, 2}}
        << QByteArray("2026-12-13,09:15:30,4,A=1/1,_=0/2\r\n");
    // What would break the line's shape, or is no ASCII, goes as %XXXX.
    QTest::newRow("escaped")
        << KeyCounts{{u' ', 1, 2}, {u'"', 0, 1}, {u'%', 0, 1},
                     {u',', 1, 1}, {u'=', 0, 4}, {QChar(0x3042), 2, 2}}
        << QByteArray("2026-12-13,09:15:30,4,%0020=1/2,%0022=0/1,%0025=0/1,%002C=1/1,%003D=0/4,"
                      "%3042=2/2\r\n");
}

void tst_MissedKeysFile::writesOneLinePerRun() {
    QFETCH(KeyCounts, counts);
    QFETCH(QByteArray, line);
    const KeyRun written = run(4, counts);
    QCOMPARE(keyRunLine(written), line);
    const std::optional<KeyRun> read = parseKeyRunLine(QByteArrayView(line).chopped(2));
    QVERIFY(read);
    QCOMPARE(*read, written);
}

void tst_MissedKeysFile::refusesLinesOfAnotherShape_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no level") << QByteArray("2026-12-13,09:15:30");
    QTest::newRow("level 0") << QByteArray("2026-12-13,09:15:30,0,a=0/1");
    QTest::newRow("level 101") << QByteArray("2026-12-13,09:15:30,101,a=0/1");
    QTest::newRow("no such day") << QByteArray("2026-02-30,09:15:30,1,a=0/1");
    QTest::newRow("hour 24") << QByteArray("2026-12-13,24:00:00,1,a=0/1");
    QTest::newRow("more wrong than judged") << QByteArray("2026-12-13,09:15:30,1,a=2/1");
    QTest::newRow("never judged") << QByteArray("2026-12-13,09:15:30,1,a=0/0");
    QTest::newRow("negative") << QByteArray("2026-12-13,09:15:30,1,a=-1/1");
    QTest::newRow("huge count") << QByteArray("2026-12-13,09:15:30,1,a=0/99999999999");
    QTest::newRow("no slash") << QByteArray("2026-12-13,09:15:30,1,a=3");
    QTest::newRow("two characters") << QByteArray("2026-12-13,09:15:30,1,ab=0/1");
    QTest::newRow("unescaped blank") << QByteArray("2026-12-13,09:15:30,1, =0/1");
    QTest::newRow("needless escape") << QByteArray("2026-12-13,09:15:30,1,%0061=0/1");
    QTest::newRow("small hex") << QByteArray("2026-12-13,09:15:30,1,%002c=0/1");
    QTest::newRow("out of order") << QByteArray("2026-12-13,09:15:30,1,b=0/1,a=0/1");
    QTest::newRow("twice") << QByteArray("2026-12-13,09:15:30,1,a=0/1,a=0/1");
    QTest::newRow("trailing comma") << QByteArray("2026-12-13,09:15:30,1,a=0/1,");
    QTest::newRow("cut in an item") << QByteArray("2026-12-13,09:15:30,1,a=0/");
    QTest::newRow("not ASCII") << QByteArray("2026-12-13,09:15:30,1,\x82\xa0=0/1");
}

void tst_MissedKeysFile::refusesLinesOfAnotherShape() {
    QFETCH(QByteArray, line);
    QVERIFY(!parseKeyRunLine(line));
}

void tst_MissedKeysFile::skipsTornAndMalformedLines() {
    const KeyRun first = run(1, {{u'a', 1, 2}});
    const KeyRun second = run(2, {{u'b', 0, 1}});
    writeFile(keyRunLine(first) + "garbage\r\n\r\n" + keyRunLine(second) +
              "2026-12-13,09:15:30,1,a=0/1,b=1/1\n" // an editor's LF alone is still a line
              + "2026-12-13,09:15:31,1,a=1/");      // the last write was cut short
    const KeyRunsRead all = readKeyRuns(path());
    QVERIFY(all.error.isEmpty());
    QCOMPARE(all.runs.size(), 3u);
    QCOMPARE(all.runs[0], first);
    QCOMPARE(all.runs[1], second);
    QCOMPARE(all.runs[2].counts, (KeyCounts{{u'a', 0, 1}, {u'b', 1, 1}}));
    QCOMPARE(all.skippedLines, 2);

    const KeyRunsRead level1 = readKeyRuns(path(), {{}, {}, 1});
    QCOMPARE(level1.runs.size(), 2u);
    const KeyRunsRead inPeriod = readKeyRuns(path(), {QDate(2026, 12, 14), {}, 0});
    QVERIFY(inPeriod.runs.empty());

    const KeyTotals newest = newestKeyTotals(path(), 1, 30);
    QCOMPARE(newest.runs, 2);
    QCOMPARE(newest.totals, (KeyCounts{{u'a', 1, 3}, {u'b', 1, 1}}));
    QCOMPARE(newest.skippedLines, 2);
}

void tst_MissedKeysFile::newestTotalsReadBackwardsInAnyPieces_data() {
    QTest::addColumn<int>("chunk");
    QTest::newRow("one byte") << 1;
    QTest::newRow("seven bytes") << 7;
    QTest::newRow("a line's length") << 40;
    QTest::newRow("whole file at once") << (1 << 20);
}

void tst_MissedKeysFile::newestTotalsReadBackwardsInAnyPieces() {
    QFETCH(int, chunk);
    // 100 runs over levels 1 to 3; run i misses "a" i % 4 times.
    QByteArray bytes;
    std::vector<KeyRun> runs;
    for (int i = 0; i < 100; ++i) {
        runs.push_back(run(1 + i % 3, {{u'a', i % 4, 4}, {u'z', 0, 1}}, i));
        bytes += keyRunLine(runs.back());
    }
    bytes += "2026-12-13,09:1"; // torn
    const ReadAt readAt = [&bytes](char* buffer, long long length, long long offset) {
        const long long n = std::min<long long>(length, bytes.size() - offset);
        std::memcpy(buffer, bytes.constData() + offset, static_cast<std::size_t>(n));
        return n;
    };
    for (const int count : {0, 1, 30, 34, 200}) {
        KeyCounts expected;
        int found = 0;
        for (auto r = runs.rbegin(); r != runs.rend() && found < count; ++r) {
            if (r->level == 1) {
                addKeyCounts(expected, r->counts);
                ++found;
            }
        }
        const KeyTotals totals = newestKeyTotalsFrom(readAt, bytes.size(), 1, count, chunk);
        QCOMPARE(totals.runs, found);
        QCOMPARE(totals.totals, expected);
        QCOMPARE(totals.skippedLines, count == 0 ? 0 : 1);
    }
}

void tst_MissedKeysFile::missingFileHasNoRuns() {
    const KeyRunsRead all = readKeyRuns(path());
    QVERIFY(all.error.isEmpty());
    QVERIFY(all.runs.empty());
    const KeyTotals newest = newestKeyTotals(path(), 1);
    QVERIFY(newest.error.isEmpty());
    QCOMPARE(newest.runs, 0);
}

void tst_MissedKeysFile::unreadableFileIsReportedNotThrown() {
    // A folder where the file should be: neither reader can read it.
    QVERIFY(QDir().mkpath(path()));
    const KeyRunsRead all = readKeyRuns(path());
    QVERIFY(all.runs.empty());
    QVERIFY2(all.error.contains(path()), qPrintable(all.error));
    const KeyTotals newest = newestKeyTotals(path(), 1);
    QCOMPARE(newest.runs, 0);
    QVERIFY2(newest.error.contains(path()), qPrintable(newest.error));
    QVERIFY(appendKeyRun(path(), run(1, {{u'a', 0, 1}}), wait_));
}

void tst_MissedKeysFile::appendReplacesATornLastLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray whole = "2026-12-12,10:00:00,1,a=0/1\r\n";
    QTest::newRow("missing file") << QByteArray() << QByteArray();
    QTest::newRow("whole lines") << whole << whole;
    QTest::newRow("torn after whole lines") << whole + "2026-12-12,10:0" << whole;
    QTest::newRow("torn and longer than the new line")
        << whole + "2026-12-12,10:00:00,1,a=0/1,b=0/1,c=0/1,d=0/1,e=0/1,f=0/1" << whole;
    QTest::newRow("nothing but a torn line") << QByteArray("2026-12") << QByteArray();
    QTest::newRow("only the CR of the line end") << whole + "2026-12-12,10:00:00,1\r" << whole;
}

void tst_MissedKeysFile::appendReplacesATornLastLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);
    if (!before.isEmpty())
        writeFile(before);
    const KeyRun added = run(3, {{u'q', 1, 1}});
    QVERIFY(!appendKeyRun(path(), added, wait_));
    QCOMPARE(readFile(), kept + keyRunLine(added));
    QVERIFY(wait_.waits.isEmpty());
}

void tst_MissedKeysFile::twoComputersAppendingKeepEveryLineWhole() {
    constexpr int kWriters = 2;
    constexpr int kEach = 300;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int writer = 1; writer <= kWriters; ++writer) {
        auto copy = std::make_unique<QProcess>();
        copy->start(
            QStringLiteral(KAVORET_APPEND_HELPER),
            {QStringLiteral("keys"), path(), QString::number(writer), QString::number(kEach)});
        writers.push_back(std::move(copy));
    }
    for (auto& copy : writers) {
        QVERIFY(copy->waitForFinished(120000));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
    }
    const QByteArray bytes = readFile();
    const KeyRunsRead read = parseKeyRuns(bytes);
    QCOMPARE(read.skippedLines, 0);
    QCOMPARE(int(read.runs.size()), kWriters * kEach);
    QSet<QPair<int, int>> seen;
    for (const KeyRun& r : read.runs) {
        const int i = r.clockSeconds;
        QVERIFY(r.level >= 1 && r.level <= kWriters && i >= 0 && i < kEach);
        QCOMPARE(r, helperRun(r.level, i)); // whole: every item as written
        seen.insert({r.level, i});
    }
    QCOMPARE(int(seen.size()), kWriters * kEach); // none lost, none twice
    // Every line of each writer in its own order.
    int next[kWriters + 1] = {};
    for (const KeyRun& r : read.runs)
        QCOMPARE(r.clockSeconds, next[r.level]++);
}

QTEST_GUILESS_MAIN(tst_MissedKeysFile)
#include "tst_missedkeysfile.moc"
