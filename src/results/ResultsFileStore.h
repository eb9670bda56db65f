#pragma once

#include "frame/ResultsStore.h"
#include "results/EventWait.h"
#include "results/ResultsFileReader.h"

#include <QString>

namespace kavoret {
class Clock;
class Dialogs;
class ScreenFlow;
struct SharedState;
} // namespace kavoret

namespace kavoret::results {

// The results file in the data folder, as every screen uses it. Sharing errors
// are waited out; any other file error is shown in a message that begins with
// the procedure's name, and the program ends (after which every call returns
// at once).
class ResultsFileStore final : public ResultsStore {
public:
    ResultsFileStore(SharedState& state, const Clock& clock, Dialogs& dialogs, ScreenFlow& flow,
                     EventWait& wait);

    // Resets the twelve tables, loads the file and adds up every loaded run.
    void 回数求() override;
    // Records the finished run of studentNo with resultTime at this level:
    // clearedBefore from the last aggregation, then the personal best, the
    // append, the level best.
    void Seisekikiroku(int level) override;
    // Appends the run's keys to the student's side file (missedKeysFileName)
    // under the same lock and retries. Any other failure is shown in a
    // message; the program goes on, the run itself is recorded already.
    void recordMissedKeys(int level, const KeyCounts& counts) override;
    // Only what was appended since the last read is read (the whole file when
    // it was replaced or has shrunk).
    void refreshRecords() override;

    // Loads the newest kept records with the best times; false when the
    // program is ending.
    bool 成績ランダムファイル表示();
    // Appends the run of the shared state (studentNo, currentLevel,
    // resultTime, schoolNumber) with today's date and the time of day.
    bool 成績ランダムファイル記録();

    QString resultsFilePath() const;
    QString missedKeysFilePath(int student) const;
    bool ended() const { return ended_; }

private:
    bool append(int level);
    // The records read anew; false, with the program ending, on a file error.
    bool readRecords(ResultsFileReader::Update& update);
    void fatal(const QString& message);

    SharedState& state_;
    const Clock& clock_;
    Dialogs& dialogs_;
    ScreenFlow& flow_;
    EventWait& wait_;
    // Every read of the file goes through it, so each reads only what is new.
    ResultsFileReader reader_;
    bool ended_ = false;
};

} // namespace kavoret::results
