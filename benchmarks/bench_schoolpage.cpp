// The school page of the ranking server for a school of 2000 students on four
// levels (uploads at school and at home, passes, two server days), on SQLite:
// how long the whole page, the part the page refreshes every minute, the CSV
// and a student's page take to build, store reads included.
#include "Programs.h"
#include "SchoolPage.h"
#include "SchoolService.h"
#include "Store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kavoret;
using namespace kavoret::server;

namespace {

constexpr int kStudents = 2000;
constexpr int kLevels = 4;
const QString kSchool = QStringLiteral("1234");
const QDateTime kNow(QDate(2024, 5, 3), QTime(17, 0));

struct Bench {
    QTemporaryDir folder;
    Programs programs;
    std::unique_ptr<Store> store;
    std::unique_ptr<SchoolService> service;

    Status fill(const QString& school, int students, int days) {
        for (int day = 0; day < days; ++day) {
            const QString date = kNow.date().addDays(day - days + 1).toString(Qt::ISODate);
            for (int student = 0; student < students; ++student) {
                // Only every other student practised on the last day.
                if (day == days - 1 && student % 2 == 1)
                    continue;
                for (int level = 1; level <= kLevels; ++level) {
                    for (int athome = 0; athome <= 1; ++athome) {
                        Upload upload;
                        upload.key = {school, athome, student, 801, level};
                        upload.schoolName = QStringLiteral("本町塾");
                        upload.studentName = QStringLiteral("生徒%1").arg(student);
                        upload.birthYear = 2008 + student % 10;
                        upload.softGroup = 1;
                        upload.softName = QStringLiteral("タイピング");
                        upload.runDate = date;
                        upload.runTime = QStringLiteral("16:00:00");
                        upload.receivedAt = date + QStringLiteral(" 16:00:00");
                        upload.points = 50 * (day + 1) + student % 97 + level;
                        upload.runs = 3 * (day + 1);
                        upload.bestTime = 30 + (student + level) % 40;
                        if (Status done = store->upload(upload); !done)
                            return done;
                    }
                    if ((student + level) % 4 == 0) {
                        if (Status done =
                                store->setPass({school, 0, student, 801, level}, true, date);
                            !done)
                            return done;
                    }
                }
            }
        }
        return success();
    }

    bool open(benchmark::State& state) {
        Result<std::unique_ptr<Store>> opened =
            openStore(folder.filePath(QStringLiteral("bench.sqlite")));
        if (!opened) {
            state.SkipWithError(opened.error().message.toUtf8().constData());
            return false;
        }
        store = std::move(opened).value();
        // The school and, in the same tables, another school of 500 students.
        Status filled = fill(kSchool, kStudents, 2);
        if (filled)
            filled = fill(QStringLiteral("77"), 500, 1);
        if (!filled) {
            state.SkipWithError(filled.error().message.toUtf8().constData());
            return false;
        }
        service = std::make_unique<SchoolService>(*store, programs, [] { return kNow; });
        return true;
    }
};

void answer(benchmark::State& state, const QByteArray& page, const QByteArray& query) {
    Bench bench;
    if (!bench.open(state))
        return;
    qint64 bytes = 0;
    for (auto _ : state) {
        const Reply reply = bench.service->handle(kSchool, QStringLiteral("本町塾"), page, query);
        if (reply.status != 200) {
            state.SkipWithError("page refused");
            break;
        }
        bytes = reply.body.size();
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SchoolPage(benchmark::State& state) {
    answer(state, QByteArray(), QByteArrayLiteral("soft=801"));
}
BENCHMARK(BM_SchoolPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SchoolPageRefresh(benchmark::State& state) {
    answer(state, QByteArrayLiteral("table"), QByteArrayLiteral("soft=801"));
}
BENCHMARK(BM_SchoolPageRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SchoolCsv(benchmark::State& state) {
    answer(state, QByteArrayLiteral("csv"), QByteArrayLiteral("soft=801"));
}
BENCHMARK(BM_SchoolCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StudentPage(benchmark::State& state) {
    answer(state, QByteArrayLiteral("student"), QByteArrayLiteral("soft=801&no=1234"));
}
BENCHMARK(BM_StudentPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the page: the store's reads, the rows, the HTML.
void BM_SchoolTableRead(benchmark::State& state) {
    Bench bench;
    if (!bench.open(state))
        return;
    for (auto _ : state) {
        Result<SchoolTable> table =
            bench.store->schoolTable(kSchool, 801, QStringLiteral("2024-05-03"), std::nullopt);
        if (!table) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(table.value().levels.data());
    }
}
BENCHMARK(BM_SchoolTableRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SchoolViewAndHtml(benchmark::State& state) {
    Bench bench;
    if (!bench.open(state))
        return;
    Result<SchoolTable> table =
        bench.store->schoolTable(kSchool, 801, QStringLiteral("2024-05-03"), std::nullopt);
    if (!table) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        const school::SchoolView view =
            school::buildView(QStringLiteral("本町塾"), {{801, QStringLiteral("タイピング")}}, 801,
                              4, table.value(), kNow);
        const QString html = school::schoolPage(view);
        benchmark::DoNotOptimize(html.data());
    }
}
BENCHMARK(BM_SchoolViewAndHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
