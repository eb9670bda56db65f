#pragma once

#include "frame/MissedKeys.h"

#include <QString>
#include <QStringList>

namespace kavoret {
struct SharedState;
}

namespace kavoret::finish {

// The small keyboard of the finish screen and the line under it.
struct FinishKeys {
    QStringList keys;     // the keys of the level's characters, in keyboard order
    QStringList missed;   // the keys this run missed at least once
    QString weakKeysLine; // the three weakest keys; empty after a run without mistakes
};

// From the run's keys and the totals of the level's recent runs (this one included).
FinishKeys finishKeys(int level, const KeyCounts& run, const KeyCounts& recent);

// The same for the run in the shared state (currentLevel, studentNo,
// run.runKeys), the recent runs read from the student's side file: its last
// 30 runs of the level. An unreadable side file gives no weak keys.
FinishKeys finishKeysOfRun(const SharedState& state);

} // namespace kavoret::finish
