// Every key of a run is judged on the window thread while the student types:
// the judging, the counting and the run's bookkeeping of one key must stay a
// tiny part of a keystroke's time. A whole run of level 1 is typed, with a
// wrong key (and the space that resumes) every ten characters; only the keys
// are timed, not the set-up of the run (the give-up log is read then).
//
// The finish screen reads the student's side file of missed keys before its
// timers start: the newest 30 runs of the level out of 10 000, well under 10 ms.
#include "BenchStubs.h"
#include "drill/DrillRun.h"
#include "frame/Cues.h"
#include "frame/ProgramProfile.h"
#include "frame/ResultsStore.h"
#include "frame/SharedState.h"
#include "platform/KeyboardState.h"
#include "platform/MtRandom.h"
#include "results/MissedKeysFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace kavoret;
using namespace kavoret::drill;

namespace {

class NoView final : public DrillView {
public:
    void processEvents() override {}
    void refresh() override {}
    void redraw() override {}
    void clearPictures() override {}
    void waitOneSecond() override {}
    void closeScreen() override {
        if (run)
            run->leave();
    }
    DrillRun* run = nullptr;
};

class NoCues final : public Cues {
public:
    void play(int) override {}
    void playFixed(const QString&) override {}
};

class NoResults final : public ResultsStore {
public:
    void 回数求() override {}
    void Seisekikiroku(int) override {}
    void recordMissedKeys(int, const KeyCounts&) override {}
    void refreshRecords() override {}
};

class CapsOff final : public KeyboardState {
public:
    bool capsLockOn() const override { return false; }
};

void BM_DrillKeys(benchmark::State& bench) {
    QTemporaryDir dir;
    auto state = std::make_unique<SharedState>();
    progselbas::applyIdentity(state->profile);
    progselbas::applyLevels(state->profile);
    state->criteria.targetTimes[1] = 30;
    state->criteria.minimumTimes[1] = 60;
    state->folders.dataFolder = dir.path() + u'/';
    state->student.studentNo = 7;
    state->run.currentLevel = 1;

    bench::FixedClock clock;
    MtRandom random(1);
    NoCues cues;
    bench::NoDialogs dialogs;
    bench::NoFlow flow;
    NoResults results;
    CapsOff keyboard;
    std::int64_t keys = 0;

    for (auto _ : bench) {
        NoView view;
        DrillRun run(*state, DrillServices{clock, random, cues, dialogs, flow, results, keyboard},
                     view);
        view.run = &run;
        run.activate();
        const auto start = std::chrono::steady_clock::now();
        int typed = 0;
        while (!run.left()) {
            const ExerciseState& e = run.exercise();
            if (++typed % 10 == 0) {
                run.key(u'#'); // wrong
                run.key(u' '); // resumes three back
                keys += 2;
                continue;
            }
            run.key(e.targetText[e.cursorPos - 1]);
            ++keys;
        }
        const auto end = std::chrono::steady_clock::now();
        bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    bench.SetItemsProcessed(keys);
    bench.counters["keys_per_run"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrillKeys)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A side file of 10 000 runs of level 1 (26 letters each, a few missed).
// levelOfNewest: the level of the runs the screen looks for. Mixed: every
// fourth run is of level 2, so the newest 30 are near the end. Oldest only: the
// 30 runs of level 4 are the file's first lines, so the whole file is read.
void BM_FinishReadsSideFile(benchmark::State& bench) {
    const bool oldestOnly = bench.range(0) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(results::missedKeysFileName(7));
    QByteArray bytes;
    for (int i = 0; i < 10'000; ++i) {
        int level = i % 4 == 0 ? 2 : 1;
        if (oldestOnly)
            level = i < 30 ? 4 : 1;
        results::KeyRun run{QDate(2026, 1, 1).addDays(i / 30), i % 86400, level, {}};
        for (char16_t c = u'a'; c <= u'z'; ++c)
            run.counts.push_back({QChar(c), (i + c) % 7 == 0 ? 1 : 0, 3});
        bytes += results::keyRunLine(run);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        bench.SkipWithError("cannot write the side file");
        return;
    }
    file.close();
    const int level = oldestOnly ? 4 : 2;
    for (auto _ : bench) {
        const results::KeyTotals totals = results::newestKeyTotals(path, level, 30);
        const QStringList weak = weakestKeys(totals.totals);
        if (totals.runs != 30 || weak.isEmpty()) {
            bench.SkipWithError("the side file did not read as written");
            return;
        }
        benchmark::DoNotOptimize(weak);
    }
    bench.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FinishReadsSideFile)
    ->ArgName("oldest_only")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
