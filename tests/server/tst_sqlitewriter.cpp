// The SQLite store's writer: uploads from several threads, waited for or
// called back, committed in groups where one failing write leaves the others;
// and a store closed with writes still queued writes them all first.

#include "Store.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace kavoret;
using namespace kavoret::server;

namespace {

// A student whose results the database refuses (a trigger of the test's own).
constexpr int kRefusedStudent = 13;

Upload uploadOf(int student, int level) {
    Upload upload;
    upload.key = {QStringLiteral("1234"), 0, student, 801, level};
    upload.schoolName = QStringLiteral("本町塾");
    upload.studentName = QStringLiteral("生徒%1").arg(student);
    upload.birthYear = 2012;
    upload.softGroup = 1;
    upload.softName = QStringLiteral("タイピング");
    upload.runDate = QStringLiteral("2024-05-03");
    upload.runTime = QStringLiteral("10:11:12");
    upload.points = student * 10 + level;
    upload.runs = level;
    upload.bestTime = 30 + student % 7;
    upload.receivedAt = QStringLiteral("2024-05-03 10:11:12");
    return upload;
}

// Outcomes of the writes called back, by student, and how many came.
struct Outcomes {
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<int, std::vector<Status>> byStudent;
    int count = 0;

    Store::Written recorder(int student) {
        return [this, student](Status status) {
            std::lock_guard lock(mutex);
            byStudent[student].push_back(std::move(status));
            ++count;
            arrived.notify_all();
        };
    }

    bool waitFor(int expected) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return count >= expected; });
    }
};

bool addRefusingTrigger(const QString& path) {
    sqlite3* db = nullptr;
    bool made = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db,
                             "CREATE TRIGGER refuse_one BEFORE INSERT ON results "
                             "WHEN NEW.student = 13 BEGIN SELECT RAISE(ABORT, 'refused by the "
                             "test'); END",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}

} // namespace

class tst_SqliteWriter : public QObject {
    Q_OBJECT
private slots:
    void groupsKeepEveryWriteButTheFailingOne();
    void closingWritesWhatIsQueued();
    void logStaysBoundedUnderReadsAndWrites();
};

void tst_SqliteWriter::groupsKeepEveryWriteButTheFailingOne() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("writer.sqlite"));
    Result<std::unique_ptr<Store>> opened = openStore(path);
    QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message));
    Store& store = *opened.value();
    QVERIFY(addRefusingTrigger(path));

    // Four threads at once, so that writes meet in groups: one waits for each
    // of its writes, the others are called back.
    constexpr int kThreads = 4;
    constexpr int kStudents = 40;
    Outcomes outcomes;
    std::atomic<int> waitedFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int student = t; student < kStudents; student += kThreads) {
                for (int level = 1; level <= 4; ++level) {
                    if (t == 0) {
                        if (!store.upload(uploadOf(student, level)))
                            ++waitedFailures;
                    } else {
                        store.submitUpload(uploadOf(student, level), outcomes.recorder(student));
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const int calledBack = (kStudents - kStudents / kThreads) * 4;
    QVERIFY2(outcomes.waitFor(calledBack), "not every write was called back");
    QCOMPARE(waitedFailures.load(), 0); // student 13 is not thread 0's

    std::lock_guard lock(outcomes.mutex);
    QCOMPARE(outcomes.count, calledBack);
    for (const auto& [student, statuses] : outcomes.byStudent) {
        QCOMPARE(static_cast<int>(statuses.size()), 4);
        for (const Status& status : statuses) {
            if (student == kRefusedStudent) {
                QVERIFY(!status);
                QVERIFY2(status.error().message.contains(path), qPrintable(status.error().message));
                QVERIFY(status.error().message.contains(QStringLiteral("refused by the test")));
            } else {
                QVERIFY2(status, qPrintable(status ? QString() : status.error().message));
            }
        }
    }
    for (int student = 0; student < kStudents; ++student) {
        for (int level = 1; level <= 4; ++level) {
            Result<std::optional<PlaceTotals>> totals =
                store.totals({QStringLiteral("1234"), 0, student, 801, level});
            QVERIFY(totals);
            if (student == kRefusedStudent) {
                // Nothing of the refused write stays, not even its running total.
                QVERIFY(!totals.value());
                Result<std::optional<Standing>> standing =
                    store.standing(801, level, QStringLiteral("1234"), student);
                QVERIFY(standing);
                QVERIFY(!standing.value());
                Result<std::optional<StudentInfo>> info =
                    store.student(QStringLiteral("1234"), student);
                QVERIFY(info);
                QVERIFY(!info.value());
                continue;
            }
            QVERIFY2(totals.value(), qPrintable(QString::number(student)));
            QCOMPARE(totals.value()->points, qint64{student * 10 + level});
        }
    }
    for (int level = 1; level <= 4; ++level) {
        Result<WorldRanking> ranking = store.worldRanking(801, level, 0);
        QVERIFY(ranking);
        QCOMPARE(ranking.value().students, kStudents - 1);
    }
}

void tst_SqliteWriter::closingWritesWhatIsQueued() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("closing.sqlite"));
    constexpr int kWrites = 300;
    Outcomes outcomes;
    {
        Result<std::unique_ptr<Store>> opened = openStore(path);
        QVERIFY(opened);
        for (int i = 0; i < kWrites; ++i)
            opened.value()->submitUpload(uploadOf(i, 1), outcomes.recorder(i));
        // Closed at once, with most of the writes still queued.
    }
    {
        std::lock_guard lock(outcomes.mutex);
        QCOMPARE(outcomes.count, kWrites);
        for (const auto& [student, statuses] : outcomes.byStudent) {
            QCOMPARE(static_cast<int>(statuses.size()), 1);
            QVERIFY(statuses.front());
        }
    }
    Result<std::unique_ptr<Store>> reopened = openStore(path);
    QVERIFY(reopened);
    Result<WorldRanking> ranking = reopened.value()->worldRanking(801, 1, 0);
    QVERIFY(ranking);
    QCOMPARE(ranking.value().students, kWrites);
}

void tst_SqliteWriter::logStaysBoundedUnderReadsAndWrites() {
    // Readers always at work and writes that never pause: the write-ahead log
    // must still start over, not grow with every write.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.sqlite"));
    Result<std::unique_ptr<Store>> opened = openStore(path);
    QVERIFY(opened);
    Store& store = *opened.value();
    // Each write waited for, so each is a commit of its own: some 12 KiB of
    // log pages apiece, over 50 MiB in all when none is reused.
    constexpr int kWritesPerThread = 2500;
    std::atomic<bool> writing{true};
    std::atomic<int> readFailures{0};
    std::atomic<int> writeFailures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            for (int i = 0; writing; ++i) {
                if (!store.place({QStringLiteral("1234"), 0, (i * 7 + r) % 500, 801, 1}))
                    ++readFailures;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWritesPerThread; ++i) {
                Upload upload = uploadOf((i * 2 + w) % 500, 1 + i % 4);
                upload.points = i;
                if (!store.upload(upload))
                    ++writeFailures;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    for (std::thread& reader : readers)
        reader.join();
    QCOMPARE(writeFailures.load(), 0);
    QCOMPARE(readFailures.load(), 0);
    const qint64 logSize = QFileInfo(path + QStringLiteral("-wal")).size();
    QVERIFY2(logSize > 0, "no write-ahead log");
    QVERIFY2(logSize < 12 * 1024 * 1024, qPrintable(QString::number(logSize)));
}

QTEST_GUILESS_MAIN(tst_SqliteWriter)
#include "tst_sqlitewriter.moc"
