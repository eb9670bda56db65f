#include "results/ResultsFileStore.h"

#include "frame/JapaneseDate.h"
#include "frame/ResultTimes.h"
#include "frame/ScreenFlow.h"
#include "frame/SharedState.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "results/Aggregation.h"
#include "results/LoadedResults.h"
#include "results/MissedKeysFile.h"
#include "results/ResultsFile.h"

#include <algorithm>

namespace kavoret::results {
namespace {

QString outOfRange(int level, int student) {
    return QStringLiteral("記録できないレベルか番号です（レベル %1、番号 %2）")
        .arg(level)
        .arg(student);
}

} // namespace

ResultsFileStore::ResultsFileStore(SharedState& state, const Clock& clock, Dialogs& dialogs,
                                   ScreenFlow& flow, EventWait& wait)
    : state_(state), clock_(clock), dialogs_(dialogs), flow_(flow), wait_(wait),
      reader_(kMaxLoadedRecords, isKeptRecord) {}

QString ResultsFileStore::resultsFilePath() const {
    return state_.folders.dataFolder + kResultsFileName;
}

void ResultsFileStore::回数求() {
    if (ended_)
        return;
    resetAggregates(state_.aggregates);
    if (!成績ランダムファイル表示())
        return;
    aggregateRuns(state_.aggregates, state_.results.loadedRecords, state_.criteria,
                  state_.server.referenceTimes, serialDay(clock_.today()));
}

bool ResultsFileStore::成績ランダムファイル表示() {
    if (ended_)
        return false;
    ResultsFileReader::Update update;
    if (!readRecords(update)) {
        // Nothing half-loaded stays behind.
        fillLoadedResults(state_.results, {});
        return false;
    }
    fillLoadedResults(state_.results, reader_.records());
    return true;
}

void ResultsFileStore::refreshRecords() {
    if (ended_)
        return;
    ResultsFileReader::Update update;
    if (!readRecords(update))
        return;
    std::vector<LoadedRecord>& loaded = state_.results.loadedRecords;
    const std::vector<ResultRecord>& records = reader_.records();
    switch (update.change) {
    case ResultsFileReader::Change::None:
        break;
    case ResultsFileReader::Change::Appended:
        appendLoadedRecords(loaded, std::span<const ResultRecord>(records).last(update.appended));
        break;
    case ResultsFileReader::Change::Whole:
        loaded.clear();
        appendLoadedRecords(loaded, records);
        break;
    }
}

bool ResultsFileStore::readRecords(ResultsFileReader::Update& update) {
    const QString path = resultsFilePath();
    update = reader_.read(path, wait_);
    if (!update.failure)
        return true;
    const FileFailure& failure = *update.failure;
    if (failure.notFound) {
        fatal(QStringLiteral("成績ランダムファイル表示 ファイルがありません %1 %2\n%3")
                  .arg(failure.description)
                  .arg(failure.number)
                  .arg(path));
    } else {
        // The record could not be read, so only its number is known.
        fatal(QStringLiteral("成績ランダムファイル表示 %1 %2"
                             "/date/i=%3/time=/name=/Bangou=/level=/time=\n%4")
                  .arg(failure.number)
                  .arg(failure.description)
                  .arg(update.failedAtRecord)
                  .arg(path));
    }
    return false;
}

bool ResultsFileStore::成績ランダムファイル記録() {
    return append(state_.run.currentLevel);
}

bool ResultsFileStore::append(int level) {
    if (ended_)
        return false;
    const int student = state_.student.studentNo;
    if (!isRunKey(level, student)) {
        fatal(QStringLiteral("成績ランダムファイル記録 ") + outOfRange(level, student));
        return false;
    }
    const ResultRecord record =
        runRecord(serialDay(clock_.today()), clock_.secondsSinceMidnight() / double(kSecondsPerDay),
                  student, level, state_.run.resultTime, state_.settings.schoolNumber);
    const QString path = resultsFilePath();
    if (const auto failure = appendRecord(path, record, wait_)) {
        fatal(QStringLiteral("成績ランダムファイル記録 %1\n%2").arg(failure->description, path));
        return false;
    }
    return true;
}

void ResultsFileStore::Seisekikiroku(int level) {
    if (ended_)
        return;
    const int student = state_.student.studentNo;
    const int seconds = state_.run.resultTime;
    if (!isRunKey(level, student)) {
        fatal(QStringLiteral("Seisekikiroku ") + outOfRange(level, student));
        return;
    }
    ResultsState& results = state_.results;
    const CriteriaState& criteria = state_.criteria;
    const AggregateState& aggregates = state_.aggregates;
    // Taken from the last aggregation, before this run is counted.
    const bool cleared =
        aggregates.validRunCounts.at(level, student) >= criteria.clearCounts[level] &&
        aggregates.pointTotals.at(level, student) >= criteria.clearPoints[level];
    results.clearedBefore = cleared ? 1 : 0;

    int& best = results.bestTimes.at(level, student);
    if (isValidTime(seconds) && seconds < best) {
        best = seconds;
        results.newPersonalBest = 1;
    } else {
        best = std::min(best, bestTimeCandidate(seconds));
    }

    if (!append(level))
        return;

    if (isValidTime(seconds) && seconds < results.levelBestTimes[level]) {
        results.levelBestTimes[level] = seconds;
        results.newLevelBest = 1;
    }
}

QString ResultsFileStore::missedKeysFilePath(int student) const {
    return state_.folders.dataFolder + missedKeysFileName(student);
}

void ResultsFileStore::recordMissedKeys(int level, const KeyCounts& counts) {
    if (ended_)
        return;
    const int student = state_.student.studentNo;
    if (!isRunKey(level, student))
        return; // Seisekikiroku has refused this run already
    const QString path = missedKeysFilePath(student);
    const KeyRun run{clock_.today(), clock_.secondsSinceMidnight(), level, counts};
    if (const auto failure = appendKeyRun(path, run, wait_)) {
        dialogs_.message(QStringLiteral("ミスキーの記録 %1\n%2\n（成績は記録されています）")
                             .arg(failure->description, path),
                         state_.profile.programTitle, Dialogs::Icon::Warning);
    }
}

void ResultsFileStore::fatal(const QString& message) {
    ended_ = true;
    dialogs_.message(message, state_.profile.programTitle, Dialogs::Icon::Error);
    flow_.endProgram(1);
}

} // namespace kavoret::results
