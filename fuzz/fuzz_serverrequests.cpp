// Any request to the ranking server, open or serving schools by their tokens.
// The store keeps what is sent in memory, so the pages are built from what
// earlier inputs stored.
#include "Programs.h"
#include "Query.h"
#include "RankingService.h"
#include "Schools.h"
#include "Store.h"
#include "ranking/RankingContract.h"

#include <cstdint>
#include <map>
#include <set>
#include <tuple>

using namespace kavoret;
using namespace kavoret::server;

namespace {

auto keyOf(const PlaceKey& key) {
    return std::make_tuple(key.school, key.athome, key.student, key.soft, key.level);
}

class MemoryStore final : public Store {
public:
    Status upload(const Upload& upload) override {
        if (uploads_.size() > 1000)
            uploads_.clear();
        uploads_[keyOf(upload.key)] = upload;
        return success();
    }
    Status setPass(const PlaceKey& key, bool passed, const QString& date) override {
        if (passed && passes_[keyOf(key)].isEmpty())
            passes_[keyOf(key)] = date;
        return success();
    }
    Status replaceRecentDays(const PlaceKey& key, const std::vector<StoredDay>& days) override {
        days_[keyOf(key)] = days;
        return success();
    }
    Result<std::optional<PlaceTotals>> totals(const PlaceKey& key) override {
        const auto found = uploads_.find(keyOf(key));
        if (found == uploads_.end())
            return std::optional<PlaceTotals>();
        const Upload& u = found->second;
        return std::optional<PlaceTotals>(
            PlaceTotals{u.points, u.runs, u.bestTime, u.runDate, u.runTime});
    }
    Result<std::vector<StoredDay>> recentDays(const PlaceKey& key) override {
        const auto found = days_.find(keyOf(key));
        return found == days_.end() ? std::vector<StoredDay>() : found->second;
    }
    Result<PlaceRecord> place(const PlaceKey& key) override {
        return PlaceRecord{totals(key).value(), recentDays(key).value()};
    }
    Result<WorldRanking> worldRanking(int soft, int level, int leaders) override {
        WorldRanking ranking;
        for (const auto& [key, u] : uploads_) {
            if (u.key.soft != soft || u.key.level != level)
                continue;
            ++ranking.students;
            if (static_cast<int>(ranking.leaders.size()) < leaders)
                ranking.leaders.push_back({ranking.students, u.key.school, u.key.student,
                                           u.schoolName, u.studentName, u.points, u.runs,
                                           u.bestTime, u.birthYear});
        }
        return ranking;
    }
    Result<std::optional<Standing>> standing(int soft, int level, const QString& school,
                                             int student) override {
        const auto found = uploads_.find(std::make_tuple(school, 0, student, soft, level));
        if (found == uploads_.end())
            return std::optional<Standing>();
        const Upload& u = found->second;
        return std::optional<Standing>(Standing{1, school, student, u.schoolName, u.studentName,
                                                u.points, u.runs, u.bestTime, u.birthYear});
    }
    Result<std::optional<StudentInfo>> student(const QString& school, int student) override {
        for (const auto& [key, u] : uploads_) {
            if (u.key.school == school && u.key.student == student)
                return std::optional<StudentInfo>(
                    StudentInfo{u.schoolName, u.studentName, u.birthYear});
        }
        return std::optional<StudentInfo>();
    }
    Result<QString> schoolName(const QString& school) override {
        for (const auto& [key, u] : uploads_) {
            if (u.key.school == school)
                return u.schoolName;
        }
        return QString();
    }
    Result<QString> softName(int soft) override {
        for (const auto& [key, u] : uploads_) {
            if (u.key.soft == soft)
                return u.softName;
        }
        return QString();
    }
    Result<std::vector<LevelRecord>> studentLevels(const QString& school, int student) override {
        std::vector<LevelRecord> levels;
        for (const auto& [key, date] : passes_) {
            if (std::get<0>(key) == school && std::get<2>(key) == student)
                levels.push_back(
                    {std::get<3>(key), std::get<4>(key), 10, 1, !date.isEmpty(), date});
        }
        return levels;
    }
    Result<std::vector<PassEntry>> schoolPasses(const QString& school, int viewer,
                                                int perLevel) override {
        std::vector<PassEntry> passes;
        for (const auto& [key, date] : passes_) {
            if (std::get<0>(key) == school && !date.isEmpty() &&
                (static_cast<int>(passes.size()) < perLevel || std::get<2>(key) == viewer))
                passes.push_back({std::get<2>(key), QStringLiteral("名前"), std::get<3>(key),
                                  std::get<4>(key), date, perLevel + 1});
        }
        return passes;
    }

private:
    using Key = decltype(keyOf(PlaceKey{}));
    std::map<Key, Upload> uploads_;
    std::map<Key, QString> passes_;
    std::map<Key, std::vector<StoredDay>> days_;
    // The fuzzed pages never reach the school page, whose store keeps no days here.
    Result<std::vector<SchoolProgram>> schoolPrograms(const QString&) override {
        return std::vector<SchoolProgram>();
    }
    Result<SchoolTable> schoolTable(const QString&, int, const QString&,
                                    std::optional<int>) override {
        return SchoolTable();
    }
    Result<std::vector<SchoolDay>> studentDays(const QString&, int, int) override {
        return std::vector<SchoolDay>();
    }
};

// The schools of the fuzzed server with --schools: school 1234 and school 77.
const char* const kSchoolsFile =
    "1234 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa tttttttttttttttttttttttttttttttt 本町塾\n"
    "77 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu 駅前塾\n";

} // namespace

// The first byte picks the server (open, or with the schools above) and what
// the request asks: a page of the program, the programs file, or a path of
// its own. The path before the page is a school's token, the teacher token,
// an unknown token, or none. The rest is the query (or the path of its own,
// up to a "?", then the query).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const QString pages[] = {ranking::kUploadPage,        ranking::kRankingPage,
                                    ranking::kTotalsPage,        ranking::kRecentDaysUpdatePage,
                                    ranking::kWorldRankPage,     ranking::kClearNotificationPage,
                                    ranking::kRecentResultsPage, ranking::kPersonalPassPage,
                                    ranking::kPassListPage,      ranking::kProgramInfoPage};
    constexpr std::size_t kPages = sizeof(pages) / sizeof(pages[0]);
    static const QString prefixes[] = {QString(),
                                       QStringLiteral("/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
                                       QStringLiteral("/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"),
                                       QStringLiteral("/tttttttttttttttttttttttttttttttt"),
                                       QStringLiteral("/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"),
                                       QStringLiteral("/benkyouRanking")};
    constexpr std::size_t kPrefixes = sizeof(prefixes) / sizeof(prefixes[0]);
    QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    static MemoryStore store;
    static Programs programs;
    static const Schools schools =
        Schools::parse(QByteArray(kSchoolsFile), QStringLiteral("schools.txt")).value();
    // The monotonic clock moves with the inputs, so the write limit both
    // refuses and refills.
    static qint64 elapsedMs = 0;
    const ServiceClock clock{[] { return QDateTime(QDate(2024, 5, 3), QTime(10, 0)); },
                             [] { return elapsedMs; }};
    static RankingService open(store, programs, clock);
    static RankingService perSchool(store, programs, clock, &schools);
    elapsedMs += data[1] % 16;

    const std::size_t choice = data[0] % (kPages + 2);
    RankingService& service = (data[0] / (kPages + 2)) % 2 ? perSchool : open;
    const QString& prefix = prefixes[(data[0] / (2 * (kPages + 2))) % kPrefixes];
    if (choice == kPages) {
        Result<Programs> parsed = Programs::parse(rest, QStringLiteral("fuzz.txt"));
        if (parsed)
            programs = std::move(parsed).value();
        // The schools file's parser gets the same text.
        (void)Schools::parse(rest, QStringLiteral("fuzz.txt"));
        return 0;
    }
    QByteArray path;
    if (choice == kPages + 1) {
        const qsizetype mark = rest.indexOf('?');
        path = rest.left(mark);
        rest = mark < 0 ? QByteArray() : rest.mid(mark + 1);
    } else {
        path = (prefix + ranking::kRankingPath + pages[choice]).toUtf8();
    }
    const std::set<int> expected{200, 400, 403, 404, 429};
    // What an event thread may answer without waiting: with a store that does
    // not queue its writes, only a refusal, answered once; the rest is left
    // untouched for handle().
    int quickAnswers = 0;
    RankingService::Answered quick = [&](Reply answer) {
        ++quickAnswers;
        if (answer.status == 200 || !expected.contains(answer.status))
            __builtin_trap();
    };
    const bool handledAtOnce = service.handleWithoutWaiting(path, rest, quick);
    if (quickAnswers != (handledAtOnce ? 1 : 0))
        __builtin_trap();
    const Reply reply = service.handle(path, rest);
    if (!expected.contains(reply.status))
        __builtin_trap();
    // With schools a page answers only under a school's token, and only for
    // that school's number.
    if (&service == &perSchool && reply.status == 200 && choice < kPages &&
        pages[choice] != ranking::kProgramInfoPage) {
        const School* school = schools.byToken(prefix.mid(1));
        const Result<Query> query = Query::parse(rest);
        if (!school || !query || query.value().value(QStringLiteral("JukuNo")) != school->number)
            __builtin_trap();
    }
    return 0;
}
