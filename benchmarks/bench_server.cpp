// The ranking server on its SQLite store: how many uploads and how many totals
// reads it answers per second, with and without the HTTP round trip over
// loopback. Every finish screen sends one upload and reads two totals pages.
// Then the world ranking over 100 000 students, on SQLite and (when the
// postgresql package is installed) on a PostgreSQL cluster the benchmark
// starts: the ranking page (the top 100 and the student's own line) and the
// page of one student's rank.
#include "HttpServer.h"
#include "Programs.h"
#include "RankingService.h"
#include "Store.h"
#include "ranking/RankingContract.h"
#ifdef KAVORET_BENCH_POSTGRES
#include "ServerFixture.h"
#endif

#include <httplib.h>

#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kavoret;
using namespace kavoret::server;

namespace {

constexpr int kStudents = 1000;

std::string uploadQuery(int index) {
    const int student = index % kStudents;
    return "JukuNo=1234&JukuName=%E6%9C%AC%E7%94%BA%E5%A1%BE&SeitoNo=" + std::to_string(student) +
           "&SeitoUmare=2012&SeitoName=%E5%B1%B1%E7%94%B0&SoftGroup=1&SoftNo=801"
           "&SoftName=%E3%82%BF%E3%82%A4%E3%83%94%E3%83%B3%E3%82%B0&Level=" +
           std::to_string(1 + index % 4) +
           "&JisshiDate1=2024-05-03&JisshiTime1=10:11:12&point=" + std::to_string(index % 997) +
           "&kaisuu=" + std::to_string(index % 50) + "&athome=0&KirokuTime=33";
}

std::string totalsQuery(int index) {
    return "athome=&JukuNo=1234&SeitoNo=" + std::to_string(index % kStudents) +
           "&SoftNo=801&Level=" + std::to_string(1 + index % 4);
}

const std::string kUploadPath = "/benkyouRanking/BenkyouTuikaKousin.php";
const std::string kTotalsPath = "/benkyouRanking/BenkyouKakoHyoujiVB.php";

// A store on a new SQLite file with every student uploaded once.
struct Bench {
    QTemporaryDir folder;
    Programs programs;
    std::unique_ptr<Store> store;
    std::unique_ptr<RankingService> service;

    bool open(benchmark::State& state) {
        Result<std::unique_ptr<Store>> opened =
            openStore(folder.filePath(QStringLiteral("bench.sqlite")));
        if (!opened) {
            state.SkipWithError(opened.error().message.toUtf8().constData());
            return false;
        }
        store = std::move(opened).value();
        service =
            std::make_unique<RankingService>(*store, programs, [] { return QDate(2024, 5, 3); });
        for (int i = 0; i < kStudents * 4; ++i)
            service->handle(QByteArray::fromStdString(kUploadPath),
                            QByteArray::fromStdString(uploadQuery(i)));
        return true;
    }
};

void BM_UploadService(benchmark::State& state) {
    Bench bench;
    if (!bench.open(state))
        return;
    int index = 0;
    const QByteArray path = QByteArray::fromStdString(kUploadPath);
    for (auto _ : state) {
        const Reply reply =
            bench.service->handle(path, QByteArray::fromStdString(uploadQuery(index++)));
        if (reply.status != 200)
            state.SkipWithError("upload refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UploadService)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TotalsService(benchmark::State& state) {
    Bench bench;
    if (!bench.open(state))
        return;
    int index = 0;
    const QByteArray path = QByteArray::fromStdString(kTotalsPath);
    for (auto _ : state) {
        const Reply reply =
            bench.service->handle(path, QByteArray::fromStdString(totalsQuery(index++)));
        benchmark::DoNotOptimize(reply.body.data());
        if (reply.status != 200)
            state.SkipWithError("totals refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TotalsService)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Over HTTP on 127.0.0.1 with one kept-alive connection.
void overHttp(benchmark::State& state, const std::string& path, std::string (*query)(int)) {
    Bench bench;
    if (!bench.open(state))
        return;
    HttpServer http(*bench.service, nullptr);
    Result<int> port = http.bind(QStringLiteral("127.0.0.1"), 0);
    if (!port) {
        state.SkipWithError("cannot listen");
        return;
    }
    http.start();
    httplib::Client client("127.0.0.1", port.value());
    client.set_keep_alive(true);
    int index = 0;
    for (auto _ : state) {
        const std::string target = path + "?" + query(index++);
        httplib::Result result = client.Get(target.c_str());
        if (!result || result->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UploadHttp(benchmark::State& state) {
    overHttp(state, kUploadPath, uploadQuery);
}
BENCHMARK(BM_UploadHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TotalsHttp(benchmark::State& state) {
    overHttp(state, kTotalsPath, totalsQuery);
}
BENCHMARK(BM_TotalsHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100 schools of 1000 students, all on program 801 level 1.
constexpr int kWorldStudents = 100000;
constexpr int kWorldSchools = 100;

Upload worldUpload(int index) {
    Upload upload;
    const int perSchool = kWorldStudents / kWorldSchools;
    upload.key = {QString::number(1 + index / perSchool), 0, index % perSchool, 801, 1};
    upload.schoolName = QStringLiteral("塾%1").arg(upload.key.school);
    upload.studentName = QStringLiteral("生徒%1").arg(index);
    upload.birthYear = 2008 + index % 8;
    upload.softName = QStringLiteral("タイピング");
    upload.runDate = QStringLiteral("2024-05-03");
    upload.runTime = QStringLiteral("10:11:12");
    upload.receivedAt = QStringLiteral("2024-05-03 10:11:12");
    // Points spread over 0..49999, two students on most of them, as a real
    // ranking has ties.
    upload.points = (static_cast<qint64>(index) * 7919) % 50000;
    upload.runs = 1 + index % 90;
    upload.bestTime = 20 + index % 60;
    return upload;
}

// A store holding 100 000 ranked students, made once per database kind for
// the whole run (each benchmark function is called several times).
struct WorldStore {
    QTemporaryDir folder;
#ifdef KAVORET_BENCH_POSTGRES
    std::unique_ptr<kavoret::test::PostgresCluster> cluster;
#endif
    Programs programs;
    std::unique_ptr<Store> store;
    std::unique_ptr<RankingService> service;
    QString problem;

    bool fill(const QString& database) {
        Result<std::unique_ptr<Store>> opened = openStore(database);
        if (!opened) {
            problem = opened.error().message;
            return false;
        }
        store = std::move(opened).value();
        // Four writers, as several classrooms at once; SQLite takes them in turn.
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&] {
                for (int i = next++; i < kWorldStudents && !failed; i = next++) {
                    if (!store->upload(worldUpload(i)))
                        failed = true;
                }
            });
        for (std::thread& writer : writers)
            writer.join();
        if (failed) {
            problem = QStringLiteral("an upload failed");
            return false;
        }
        service = std::make_unique<RankingService>(*store, programs, ServiceClock::system());
        return true;
    }
};

WorldStore* worldStore(bool postgres, benchmark::State& state) {
    static std::map<bool, std::unique_ptr<WorldStore>> stores;
    std::unique_ptr<WorldStore>& slot = stores[postgres];
    if (!slot) {
        auto world = std::make_unique<WorldStore>();
        QString database = world->folder.filePath(QStringLiteral("world.sqlite"));
        if (postgres) {
#ifdef KAVORET_BENCH_POSTGRES
            if (kavoret::test::PostgresCluster::toolFolder().isEmpty()) {
                world->problem = QStringLiteral("PostgreSQL is not installed");
            } else {
                world->cluster = std::make_unique<kavoret::test::PostgresCluster>();
                if (world->cluster->start(world->problem))
                    database = world->cluster->createDatabase(world->problem);
            }
#else
            world->problem = QStringLiteral("built without the PostgreSQL cluster (KAVORET_TESTS)");
#endif
        }
        if (world->problem.isEmpty())
            world->fill(database);
        slot = std::move(world);
    }
    if (!slot->problem.isEmpty()) {
        state.SkipWithError(slot->problem.toUtf8().constData());
        return nullptr;
    }
    return slot.get();
}

// The student whose page the iteration asks for, spread over the whole ranking.
std::string viewerQuery(int iteration) {
    const int index = static_cast<int>((static_cast<qint64>(iteration) * 48271) % kWorldStudents);
    const Upload upload = worldUpload(index);
    return "&Seitbangou=" + std::to_string(upload.key.student) +
           "&JukuNo=" + upload.key.school.toStdString();
}

// The ranking page: the top 100 and the asking student's own line.
void worldTop100(benchmark::State& state, bool postgres) {
    WorldStore* world = worldStore(postgres, state);
    if (!world)
        return;
    const QByteArray path = (ranking::kRankingPath + ranking::kRankingPage).toUtf8();
    int iteration = 0;
    for (auto _ : state) {
        const std::string query = "SoftNo=801&Level=1&prgname=%E3%82%BF" + viewerQuery(iteration++);
        const Reply reply = world->service->handle(path, QByteArray::fromStdString(query));
        if (reply.status != 200 || !reply.body.contains("全100000人")) {
            state.SkipWithError("ranking page wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The world rank of any one student (the page the program reads).
void studentRank(benchmark::State& state, bool postgres) {
    WorldStore* world = worldStore(postgres, state);
    if (!world)
        return;
    const QByteArray path = (ranking::kRankingPath + ranking::kWorldRankPage).toUtf8();
    int iteration = 0;
    for (auto _ : state) {
        const std::string query = "SoftNo=801&Level=1&prgname=x" + viewerQuery(iteration++);
        const Reply reply = world->service->handle(path, QByteArray::fromStdString(query));
        if (reply.status != 200 || !reply.body.contains("*")) {
            state.SkipWithError("rank page wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WorldTop100Sqlite(benchmark::State& state) {
    worldTop100(state, false);
}
BENCHMARK(BM_WorldTop100Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StudentRankSqlite(benchmark::State& state) {
    studentRank(state, false);
}
BENCHMARK(BM_StudentRankSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldTop100Postgres(benchmark::State& state) {
    worldTop100(state, true);
}
BENCHMARK(BM_WorldTop100Postgres)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StudentRankPostgres(benchmark::State& state) {
    studentRank(state, true);
}
BENCHMARK(BM_StudentRankPostgres)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
