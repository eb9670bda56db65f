#include "finish/FinishKeys.h"

#include "drill/Exercise.h"
#include "frame/SharedState.h"
#include "results/MissedKeysFile.h"

namespace kavoret::finish {

FinishKeys finishKeys(int level, const KeyCounts& run, const KeyCounts& recent) {
    FinishKeys shown;
    // A character the level does not have (none today) still gets its key.
    shown.keys = keysOf(drill::levelCharacters(level) + missedCharacters(run));
    shown.missed = keysOf(missedCharacters(run));
    if (!shown.missed.isEmpty())
        shown.weakKeysLine = weakKeysLine(weakestKeys(recent));
    return shown;
}

FinishKeys finishKeysOfRun(const SharedState& state) {
    const int level = state.run.currentLevel;
    const KeyCounts& run = state.run.runKeys;
    if (missedCharacters(run).isEmpty())
        return finishKeys(level, run, {}); // nothing to read: no weak keys are shown
    const results::KeyTotals recent = results::newestKeyTotals(
        state.folders.dataFolder + results::missedKeysFileName(state.student.studentNo), level,
        results::kRecentKeyRuns);
    return finishKeys(level, run, recent.totals);
}

} // namespace kavoret::finish
