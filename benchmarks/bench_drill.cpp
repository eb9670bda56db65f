// Every key of a run is judged on the window thread while the student types:
// the judging, the counting and the run's bookkeeping of one key must stay a
// tiny part of a keystroke's time. A whole run of level 1 is typed, with a
// wrong key (and the space that resumes) every ten characters; only the keys
// are timed, not the set-up of the run (the give-up log is read then).
#include "BenchStubs.h"
#include "drill/DrillRun.h"
#include "frame/Cues.h"
#include "frame/ProgramProfile.h"
#include "frame/ResultsStore.h"
#include "frame/SharedState.h"
#include "platform/KeyboardState.h"
#include "platform/MtRandom.h"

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

} // namespace

BENCHMARK_MAIN();
