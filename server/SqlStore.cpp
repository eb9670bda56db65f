#include "SqlStore.h"

#include "frame/LevelStudentTable.h"

#include <algorithm>

namespace kavoret::server {

namespace {

// The tables. Texts are UTF-8; dates yyyy-MM-dd and times HH:mm:ss, so they
// sort as texts. A student is a roster number within a school.
const char* const kCreateStudents =
    "CREATE TABLE IF NOT EXISTS students ("
    " school TEXT NOT NULL, student INTEGER NOT NULL,"
    " school_name TEXT NOT NULL, student_name TEXT NOT NULL, birth_year INTEGER NOT NULL,"
    " last_seen TEXT NOT NULL,"
    " PRIMARY KEY (school, student))";
const char* const kCreatePrograms =
    "CREATE TABLE IF NOT EXISTS programs ("
    " soft INTEGER NOT NULL PRIMARY KEY, soft_group INTEGER NOT NULL, soft_name TEXT NOT NULL)";
const char* const kCreateResults =
    "CREATE TABLE IF NOT EXISTS results ("
    " school TEXT NOT NULL, athome INTEGER NOT NULL, student INTEGER NOT NULL,"
    " soft INTEGER NOT NULL, level INTEGER NOT NULL,"
    " points BIGINT NOT NULL, runs BIGINT NOT NULL, best_time BIGINT NOT NULL,"
    " run_date TEXT NOT NULL, run_time TEXT NOT NULL,"
    " PRIMARY KEY (school, athome, student, soft, level))";
const char* const kIndexResults =
    "CREATE INDEX IF NOT EXISTS results_by_level ON results (soft, level)";
const char* const kCreatePasses =
    "CREATE TABLE IF NOT EXISTS passes ("
    " school TEXT NOT NULL, athome INTEGER NOT NULL, student INTEGER NOT NULL,"
    " soft INTEGER NOT NULL, level INTEGER NOT NULL,"
    " passed INTEGER NOT NULL, passed_date TEXT NOT NULL,"
    " PRIMARY KEY (school, athome, student, soft, level))";
// The running totals the rankings read: per program, level and student,
// school and home together, kept by every upload in its own transaction.
// Ordered by points, so the leaders and any student's rank (how many have
// more points) come from the index without adding up the results.
const char* const kCreateStandings =
    "CREATE TABLE IF NOT EXISTS standings ("
    " soft INTEGER NOT NULL, level INTEGER NOT NULL, school TEXT NOT NULL,"
    " student INTEGER NOT NULL, points BIGINT NOT NULL, runs BIGINT NOT NULL,"
    " best_time BIGINT NOT NULL,"
    " PRIMARY KEY (soft, level, school, student))";
const char* const kIndexStandingsByPoints =
    "CREATE INDEX IF NOT EXISTS standings_by_points"
    " ON standings (soft, level, points DESC, best_time, school, student)";
// The personal pass page: a student's levels and passes.
const char* const kIndexStandingsByStudent =
    "CREATE INDEX IF NOT EXISTS standings_by_student ON standings (school, student)";
const char* const kIndexPassesByStudent =
    "CREATE INDEX IF NOT EXISTS passes_by_student ON passes (school, student, soft, level)";
// How many students of a program and level have each number of points, and
// how many lie in each block of 256 points: a student's rank is one more than
// the students in the blocks above and those above in the student's own block,
// so it takes a few hundred rows however many students there are.
const char* const kCreateRankingPoints =
    "CREATE TABLE IF NOT EXISTS ranking_points ("
    " soft INTEGER NOT NULL, level INTEGER NOT NULL, points BIGINT NOT NULL,"
    " students BIGINT NOT NULL, PRIMARY KEY (soft, level, points))";
const char* const kCreateRankingBlocks =
    "CREATE TABLE IF NOT EXISTS ranking_blocks ("
    " soft INTEGER NOT NULL, level INTEGER NOT NULL, block BIGINT NOT NULL,"
    " students BIGINT NOT NULL, PRIMARY KEY (soft, level, block))";
// A database of a server from before the running totals gets them once, from
// the results, when the table is new (in the transaction that creates it).
const char* const kFillStandings =
    "INSERT INTO standings (soft, level, school, student, points, runs, best_time)"
    " SELECT soft, level, school, student, SUM(points), SUM(runs), MIN(best_time)"
    " FROM results WHERE NOT EXISTS (SELECT 1 FROM standings)"
    " GROUP BY soft, level, school, student";
const char* const kFillRankingPoints =
    "INSERT INTO ranking_points (soft, level, points, students)"
    " SELECT soft, level, points, COUNT(*) FROM standings"
    " WHERE NOT EXISTS (SELECT 1 FROM ranking_points) GROUP BY soft, level, points";
const char* const kFillRankingBlocks =
    "INSERT INTO ranking_blocks (soft, level, block, students)"
    " SELECT soft, level, points / 256, COUNT(*) FROM standings"
    " WHERE NOT EXISTS (SELECT 1 FROM ranking_blocks) GROUP BY soft, level, points / 256";
const char* const kCreateRecentDays =
    "CREATE TABLE IF NOT EXISTS recent_days ("
    " school TEXT NOT NULL, athome INTEGER NOT NULL, student INTEGER NOT NULL,"
    " soft INTEGER NOT NULL, level INTEGER NOT NULL, slot INTEGER NOT NULL,"
    " day TEXT NOT NULL, runs DOUBLE PRECISION NOT NULL, points DOUBLE PRECISION NOT NULL,"
    " time_sum DOUBLE PRECISION NOT NULL,"
    " PRIMARY KEY (school, athome, student, soft, level, slot))";

const char* const kUpsertStudent =
    "INSERT INTO students (school, student, school_name, student_name, birth_year, last_seen)"
    " VALUES ($1, $2, $3, $4, $5, $6)"
    " ON CONFLICT (school, student) DO UPDATE SET school_name = excluded.school_name,"
    " student_name = excluded.student_name, birth_year = excluded.birth_year,"
    " last_seen = excluded.last_seen";
// Written only when it changes: most uploads send the title already stored.
const char* const kUpsertProgram =
    "INSERT INTO programs (soft, soft_group, soft_name) VALUES ($1, $2, $3)"
    " ON CONFLICT (soft) DO UPDATE SET soft_group = excluded.soft_group,"
    " soft_name = excluded.soft_name"
    " WHERE programs.soft_group <> excluded.soft_group"
    " OR programs.soft_name <> excluded.soft_name";
const char* const kInsertProgram =
    "INSERT INTO programs (soft, soft_group, soft_name) VALUES ($1, $2, $3)"
    " ON CONFLICT (soft) DO NOTHING";
const char* const kUpsertResult =
    "INSERT INTO results (school, athome, student, soft, level, points, runs, best_time,"
    " run_date, run_time) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
    " ON CONFLICT (school, athome, student, soft, level) DO UPDATE SET"
    " points = excluded.points, runs = excluded.runs, best_time = excluded.best_time,"
    " run_date = excluded.run_date, run_time = excluded.run_time";
// A pass stays once stored, and a repeated pass keeps the date of the first one.
const char* const kUpsertPass =
    "INSERT INTO passes (school, athome, student, soft, level, passed, passed_date)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7)"
    " ON CONFLICT (school, athome, student, soft, level) DO UPDATE SET"
    " passed_date = CASE WHEN passes.passed = 1 THEN passes.passed_date"
    " ELSE excluded.passed_date END,"
    " passed = CASE WHEN passes.passed = 1 THEN 1 ELSE excluded.passed END";
// The student's running total after an upload: both places together.
const char* const kStoreStanding =
    "INSERT INTO standings (soft, level, school, student, points, runs, best_time)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7)"
    " ON CONFLICT (soft, level, school, student) DO UPDATE SET points = excluded.points,"
    " runs = excluded.runs, best_time = excluded.best_time";
const char* const kSelectStandingPoints =
    "SELECT points FROM standings WHERE soft = $1 AND level = $2 AND school = $3"
    " AND student = $4";
// A student moves from one number of points ($3) to another.
const char* const kAddToPoints =
    "INSERT INTO ranking_points (soft, level, points, students) VALUES ($1, $2, $3, 1)"
    " ON CONFLICT (soft, level, points) DO UPDATE SET students = ranking_points.students + 1";
const char* const kAddToBlock =
    "INSERT INTO ranking_blocks (soft, level, block, students)"
    " VALUES ($1, $2, CAST($3 AS BIGINT) / 256, 1)"
    " ON CONFLICT (soft, level, block) DO UPDATE SET students = ranking_blocks.students + 1";
const char* const kTakeFromPoints =
    "UPDATE ranking_points SET students = students - 1"
    " WHERE soft = $1 AND level = $2 AND points = $3 RETURNING students";
const char* const kTakeFromBlock =
    "UPDATE ranking_blocks SET students = students - 1"
    " WHERE soft = $1 AND level = $2 AND block = CAST($3 AS BIGINT) / 256 RETURNING students";
const char* const kDropEmptyPoints =
    "DELETE FROM ranking_points WHERE soft = $1 AND level = $2 AND points = $3"
    " AND students <= 0";
const char* const kDropEmptyBlock = "DELETE FROM ranking_blocks WHERE soft = $1 AND level = $2"
                                    " AND block = CAST($3 AS BIGINT) / 256 AND students <= 0";
const char* const kUpsertDay =
    "INSERT INTO recent_days (school, athome, student, soft, level, slot, day, runs, points,"
    " time_sum) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
    " ON CONFLICT (school, athome, student, soft, level, slot) DO UPDATE SET"
    " day = excluded.day, runs = excluded.runs, points = excluded.points,"
    " time_sum = excluded.time_sum";
const char* const kDeleteDaysAfter =
    "DELETE FROM recent_days WHERE school = $1 AND athome = $2 AND student = $3 AND soft = $4"
    " AND level = $5 AND slot > $6";

const char* const kSelectTotals =
    "SELECT points, runs, best_time, run_date, run_time FROM results"
    " WHERE school = $1 AND athome = $2 AND student = $3 AND soft = $4 AND level = $5";
const char* const kSelectDays =
    "SELECT day, runs, points, time_sum FROM recent_days"
    " WHERE school = $1 AND athome = $2 AND student = $3 AND soft = $4 AND level = $5"
    " ORDER BY slot";
const char* const kCountRanked =
    "SELECT COALESCE(SUM(students), 0) FROM ranking_blocks WHERE soft = $1 AND level = $2";
// Students by points over both places; ties are shown by best time, then by key.
const char* const kSelectLeaders =
    "SELECT t.school, t.student, t.points, t.runs, t.best_time,"
    " COALESCE(s.school_name, ''), COALESCE(s.student_name, ''), COALESCE(s.birth_year, 0)"
    " FROM (SELECT school, student, points, runs, best_time FROM standings"
    " WHERE soft = $1 AND level = $2"
    " ORDER BY points DESC, best_time, school, student LIMIT $3) t"
    " LEFT JOIN students s ON s.school = t.school AND s.student = t.student"
    " ORDER BY t.points DESC, t.best_time, t.school, t.student";
const char* const kSelectStanding =
    "SELECT t.points, t.runs, t.best_time,"
    " (SELECT COALESCE(SUM(b.students), 0) FROM ranking_blocks b WHERE b.soft = $1"
    " AND b.level = $2 AND b.block > t.points / 256)"
    " + (SELECT COALESCE(SUM(c.students), 0) FROM ranking_points c WHERE c.soft = $1"
    " AND c.level = $2 AND c.points > t.points AND c.points < (t.points / 256 + 1) * 256)"
    " + 1,"
    " COALESCE(s.school_name, ''), COALESCE(s.student_name, ''), COALESCE(s.birth_year, 0)"
    " FROM standings t LEFT JOIN students s ON s.school = t.school AND s.student = t.student"
    " WHERE t.soft = $1 AND t.level = $2 AND t.school = $3 AND t.student = $4";
const char* const kSelectStudent = "SELECT school_name, student_name, birth_year FROM students"
                                   " WHERE school = $1 AND student = $2";
const char* const kSelectSchoolName =
    "SELECT school_name FROM students WHERE school = $1 ORDER BY last_seen DESC LIMIT 1";
const char* const kSelectSoftName = "SELECT soft_name FROM programs WHERE soft = $1";
const char* const kSelectStudentLevels =
    "SELECT k.soft, k.level, COALESCE(t.points, 0), COALESCE(t.runs, 0),"
    " (SELECT MIN(p.passed_date) FROM passes p WHERE p.school = $1 AND p.student = $2"
    " AND p.soft = k.soft AND p.level = k.level AND p.passed = 1)"
    " FROM (SELECT soft, level FROM standings WHERE school = $1 AND student = $2"
    " UNION SELECT soft, level FROM passes WHERE school = $1 AND student = $2) k"
    " LEFT JOIN standings t ON t.soft = k.soft AND t.level = k.level AND t.school = $1"
    " AND t.student = $2"
    " ORDER BY k.soft, k.level";
// Per program and level the first $2 students of the school to pass, and the
// viewer $3, with how many passed in all.
const char* const kSelectSchoolPasses =
    "SELECT student, student_name, soft, level, passed_date, passers FROM ("
    "SELECT f.student, COALESCE(s.student_name, '') AS student_name, f.soft, f.level,"
    " f.passed_date,"
    " ROW_NUMBER() OVER (PARTITION BY f.soft, f.level ORDER BY f.passed_date, f.student)"
    " AS place,"
    " COUNT(*) OVER (PARTITION BY f.soft, f.level) AS passers"
    " FROM (SELECT student, soft, level, MIN(passed_date) AS passed_date FROM passes"
    " WHERE school = $1 AND passed = 1 GROUP BY student, soft, level) f"
    " LEFT JOIN students s ON s.school = $1 AND s.student = f.student) ranked"
    " WHERE place <= $2 OR student = $3"
    " ORDER BY soft, level, passed_date, student";

// The school page's tables: a row per student, program, level, place and
// server day, with the totals before the day's first upload and after its
// last one; and a row per student, program and level with both places'
// totals, the best valid time and the last upload, kept with each upload so
// the page reads a school's program without adding anything up.
const char* const kCreateSchoolDays =
    "CREATE TABLE IF NOT EXISTS school_days ("
    " school TEXT NOT NULL, soft INTEGER NOT NULL, day TEXT NOT NULL, student INTEGER NOT NULL,"
    " level INTEGER NOT NULL, athome INTEGER NOT NULL,"
    " start_points BIGINT NOT NULL, start_runs BIGINT NOT NULL,"
    " points BIGINT NOT NULL, runs BIGINT NOT NULL, best_time BIGINT NOT NULL,"
    " uploads BIGINT NOT NULL, last_seen TEXT NOT NULL,"
    " PRIMARY KEY (school, soft, day, student, level, athome))";
const char* const kIndexSchoolDays =
    "CREATE INDEX IF NOT EXISTS school_days_by_student ON school_days (school, student, soft, day)";
const char* const kCreateSchoolLevels =
    "CREATE TABLE IF NOT EXISTS school_levels ("
    " school TEXT NOT NULL, soft INTEGER NOT NULL, student INTEGER NOT NULL,"
    " level INTEGER NOT NULL, school_points BIGINT NOT NULL, home_points BIGINT NOT NULL,"
    " runs BIGINT NOT NULL, best_time BIGINT NOT NULL, last_seen TEXT NOT NULL,"
    " PRIMARY KEY (school, soft, student, level))";
// A database from before the school page gets its rows once, from the totals
// it holds; when they were received it does not know.
const char* const kFillSchoolLevels =
    "INSERT INTO school_levels (school, soft, student, level, school_points, home_points, runs,"
    " best_time, last_seen)"
    " SELECT school, soft, student, level, SUM(CASE WHEN athome = 0 THEN points ELSE 0 END),"
    " SUM(CASE WHEN athome = 1 THEN points ELSE 0 END), SUM(runs),"
    " COALESCE(MIN(CASE WHEN best_time > 0 AND best_time < 5000 THEN best_time END), 0), ''"
    " FROM results WHERE NOT EXISTS (SELECT 1 FROM school_levels)"
    " GROUP BY school, soft, student, level"
    " ON CONFLICT (school, soft, student, level) DO NOTHING";

std::vector<SqlValue> keyValues(const PlaceKey& key) {
    return {key.school, qint64{key.athome}, qint64{key.student}, qint64{key.soft},
            qint64{key.level}};
}

QString text(const SqlRow& row, std::size_t column) {
    return column < row.size() && row[column] ? *row[column] : QString();
}

qint64 whole(const SqlRow& row, std::size_t column) {
    // Sums come back from PostgreSQL as numeric, which may carry a fraction.
    const QString value = text(row, column);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : static_cast<qint64>(value.toDouble());
}

QString text(const SqlFieldRow& row, std::size_t column) {
    if (column >= row.size())
        return {};
    if (const auto* value = std::get_if<QString>(&row[column]))
        return *value;
    if (const auto* value = std::get_if<qint64>(&row[column]))
        return QString::number(*value);
    return {};
}

qint64 whole(const SqlFieldRow& row, std::size_t column) {
    if (column < row.size()) {
        if (const auto* value = std::get_if<qint64>(&row[column]))
            return *value;
    }
    const QString value = text(row, column);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : static_cast<qint64>(value.toDouble());
}

double number(const SqlRow& row, std::size_t column) {
    return text(row, column).toDouble();
}

// A place's totals from kSelectTotals, none without a row.
std::optional<PlaceTotals> totalsFrom(const SqlRows& rows) {
    if (rows.empty())
        return std::nullopt;
    const SqlRow& row = rows.front();
    return PlaceTotals{whole(row, 0), whole(row, 1), whole(row, 2), text(row, 3), text(row, 4)};
}

// A place's recent days from kSelectDays.
std::vector<StoredDay> daysFrom(const SqlRows& rows) {
    std::vector<StoredDay> days;
    for (const SqlRow& row : rows)
        days.push_back({text(row, 0), number(row, 1), number(row, 2), number(row, 3)});
    return days;
}

Standing standingFrom(const SqlRow& row) {
    Standing standing;
    standing.school = text(row, 0);
    standing.student = static_cast<int>(whole(row, 1));
    standing.points = whole(row, 2);
    standing.runs = whole(row, 3);
    standing.bestTime = whole(row, 4);
    standing.schoolName = text(row, 5);
    standing.studentName = text(row, 6);
    standing.birthYear = static_cast<int>(whole(row, 7));
    return standing;
}

} // namespace

Status SqlSession::execute(const char* sql, const std::vector<SqlValue>& parameters) {
    Result<SqlRows> rows = query(sql, parameters);
    if (!rows)
        return rows.error();
    return success();
}

Result<SqlFieldRows> SqlSession::queryFields(const char* sql,
                                             const std::vector<SqlValue>& parameters) {
    Result<SqlRows> rows = query(sql, parameters);
    if (!rows)
        return rows.error();
    SqlFieldRows fields;
    fields.reserve(rows.value().size());
    for (SqlRow& row : rows.value()) {
        SqlFieldRow& out = fields.emplace_back();
        out.reserve(row.size());
        for (std::optional<QString>& value : row) {
            if (value)
                out.emplace_back(std::move(*value));
            else
                out.emplace_back();
        }
    }
    return fields;
}

const std::vector<const char*>& SqlStore::schema() {
    static const std::vector<const char*> statements{
        kCreateStudents,       kCreatePrograms,         kCreateResults,
        kIndexResults,         kCreatePasses,           kCreateRecentDays,
        kCreateStandings,      kIndexStandingsByPoints, kIndexStandingsByStudent,
        kIndexPassesByStudent, kFillStandings,          kCreateRankingPoints,
        kCreateRankingBlocks,  kFillRankingPoints,      kFillRankingBlocks,
        kCreateSchoolDays,     kIndexSchoolDays,        kCreateSchoolLevels,
        kFillSchoolLevels};
    return statements;
}

Result<SqlRows> SqlStore::read(const char* sql, const std::vector<SqlValue>& parameters) {
    SqlRows rows;
    Status done = run(false, [&](SqlSession& session) -> Status {
        Result<SqlRows> answer = session.query(sql, parameters);
        if (!answer)
            return answer.error();
        rows = std::move(answer).value();
        return success();
    });
    if (!done)
        return done.error();
    return rows;
}

Status SqlStore::upload(const Upload& upload) {
    return run(true, [&](SqlSession& session) { return storeUpload(session, upload); });
}

void SqlStore::submitUpload(Upload upload, Written written) {
    runLater(
        [upload = std::move(upload)](SqlSession& session) { return storeUpload(session, upload); },
        std::move(written));
}

void SqlStore::runLater(Work work, Written written) {
    written(run(true, work));
}

Status SqlStore::storeUpload(SqlSession& session, const Upload& upload) {
    const PlaceKey& key = upload.key;
    if (Status done = session.execute(
            kUpsertStudent, {key.school, qint64{key.student}, upload.schoolName, upload.studentName,
                             qint64{upload.birthYear}, upload.receivedAt});
        !done)
        return done;
    if (Status done =
            session.execute(upload.replaceSoftName ? kUpsertProgram : kInsertProgram,
                            {qint64{key.soft}, qint64{upload.softGroup}, upload.softName});
        !done)
        return done;

    // What both places held before: the day's start at this one, and the
    // other one's share of the running total.
    const auto figuresAt = [&](int athome) -> Result<std::optional<PlaceFigures>> {
        PlaceKey place = key;
        place.athome = athome;
        Result<SqlRows> rows = session.query(kSelectTotals, keyValues(place));
        if (!rows)
            return rows.error();
        if (rows.value().empty())
            return std::optional<PlaceFigures>();
        const SqlRow& row = rows.value().front();
        return std::optional<PlaceFigures>(
            PlaceFigures{whole(row, 0), whole(row, 1), whole(row, 2)});
    };
    Result<std::optional<PlaceFigures>> before = figuresAt(key.athome);
    if (!before)
        return before.error();
    Result<std::optional<PlaceFigures>> otherPlace = figuresAt(key.athome == 1 ? 0 : 1);
    if (!otherPlace)
        return otherPlace.error();
    const std::optional<PlaceFigures>& other = otherPlace.value();
    if (Status done = recordSchoolDay(session, upload, before.value(), other); !done)
        return done;
    std::vector<SqlValue> values = keyValues(key);
    values.insert(values.end(),
                  {upload.points, upload.runs, upload.bestTime, upload.runDate, upload.runTime});
    if (Status done = session.execute(kUpsertResult, values); !done)
        return done;

    // The running total over both places, and the counts of the ranks when
    // its points moved.
    const std::vector<SqlValue> standing{qint64{key.soft}, qint64{key.level}, key.school,
                                         qint64{key.student}};
    Result<SqlRows> previousRow = session.query(kSelectStandingPoints, standing);
    if (!previousRow)
        return previousRow.error();
    const qint64 points = upload.points + (other ? other->points : 0);
    const qint64 runs = upload.runs + (other ? other->runs : 0);
    const qint64 bestTime = other ? std::min(upload.bestTime, other->bestTime) : upload.bestTime;
    if (Status done =
            session.execute(kStoreStanding, {qint64{key.soft}, qint64{key.level}, key.school,
                                             qint64{key.student}, points, runs, bestTime});
        !done)
        return done;
    std::optional<qint64> previous;
    if (!previousRow.value().empty())
        previous = whole(previousRow.value().front(), 0);
    if (previous == points)
        return success();
    // A block counts the students of 256 points values: it changes only when
    // the points leave it.
    const bool sameBlock = previous && *previous / 256 == points / 256;
    if (previous) {
        const std::vector<SqlValue> from{qint64{key.soft}, qint64{key.level}, *previous};
        const std::pair<const char*, const char*> counts[] = {{kTakeFromPoints, kDropEmptyPoints},
                                                              {kTakeFromBlock, kDropEmptyBlock}};
        for (const auto& [take, drop] : counts) {
            if (take == kTakeFromBlock && sameBlock)
                continue;
            Result<SqlRows> left = session.query(take, from);
            if (!left)
                return left.error();
            if (!left.value().empty() && whole(left.value().front(), 0) <= 0) {
                if (Status done = session.execute(drop, from); !done)
                    return done;
            }
        }
    }
    const std::vector<SqlValue> to{qint64{key.soft}, qint64{key.level}, points};
    if (Status done = session.execute(kAddToPoints, to); !done)
        return done;
    if (!sameBlock) {
        if (Status done = session.execute(kAddToBlock, to); !done)
            return done;
    }
    return success();
}

Status SqlStore::setPass(const PlaceKey& key, bool passed, const QString& date) {
    std::vector<SqlValue> values = keyValues(key);
    values.insert(values.end(), {qint64{passed ? 1 : 0}, date});
    return run(true, [&](SqlSession& session) { return session.execute(kUpsertPass, values); });
}

Status SqlStore::replaceRecentDays(const PlaceKey& key, const std::vector<StoredDay>& days) {
    return run(true, [&](SqlSession& session) -> Status {
        // Each slot is written in place, so two updates of the same student
        // never race to insert the same row.
        qint64 slot = 0;
        for (const StoredDay& day : days) {
            std::vector<SqlValue> values = keyValues(key);
            values.insert(values.end(), {++slot, day.date, day.runs, day.points, day.time});
            if (Status done = session.execute(kUpsertDay, values); !done)
                return done;
        }
        std::vector<SqlValue> values = keyValues(key);
        values.push_back(slot);
        return session.execute(kDeleteDaysAfter, values);
    });
}

Result<std::optional<PlaceTotals>> SqlStore::totals(const PlaceKey& key) {
    Result<SqlRows> rows = read(kSelectTotals, keyValues(key));
    if (!rows)
        return rows.error();
    return totalsFrom(rows.value());
}

Result<std::vector<StoredDay>> SqlStore::recentDays(const PlaceKey& key) {
    Result<SqlRows> rows = read(kSelectDays, keyValues(key));
    if (!rows)
        return rows.error();
    return daysFrom(rows.value());
}

Result<PlaceRecord> SqlStore::place(const PlaceKey& key) {
    PlaceRecord record;
    Status done = run(false, [&](SqlSession& session) -> Status {
        const std::vector<SqlValue> values = keyValues(key);
        Result<SqlRows> totals = session.query(kSelectTotals, values);
        if (!totals)
            return totals.error();
        record.totals = totalsFrom(totals.value());
        Result<SqlRows> days = session.query(kSelectDays, values);
        if (!days)
            return days.error();
        record.days = daysFrom(days.value());
        return success();
    });
    if (!done)
        return done.error();
    return record;
}

Result<WorldRanking> SqlStore::worldRanking(int soft, int level, int leaders) {
    WorldRanking ranking;
    Status done = run(false, [&](SqlSession& session) -> Status {
        Result<SqlRows> count = session.query(kCountRanked, {qint64{soft}, qint64{level}});
        if (!count)
            return count.error();
        if (!count.value().empty())
            ranking.students = static_cast<int>(whole(count.value().front(), 0));
        Result<SqlRows> rows =
            session.query(kSelectLeaders, {qint64{soft}, qint64{level}, qint64{leaders}});
        if (!rows)
            return rows.error();
        for (const SqlRow& row : rows.value()) {
            Standing standing = standingFrom(row);
            // Equal points share a rank; the next rank counts everyone above.
            const std::size_t place = ranking.leaders.size();
            standing.rank = place > 0 && ranking.leaders.back().points == standing.points
                                ? ranking.leaders.back().rank
                                : static_cast<int>(place) + 1;
            ranking.leaders.push_back(std::move(standing));
        }
        return success();
    });
    if (!done)
        return done.error();
    return ranking;
}

Result<std::optional<Standing>> SqlStore::standing(int soft, int level, const QString& school,
                                                   int student) {
    Result<SqlRows> rows =
        read(kSelectStanding, {qint64{soft}, qint64{level}, school, qint64{student}});
    if (!rows)
        return rows.error();
    if (rows.value().empty())
        return std::optional<Standing>();
    const SqlRow& row = rows.value().front();
    Standing standing;
    standing.school = school;
    standing.student = student;
    standing.points = whole(row, 0);
    standing.runs = whole(row, 1);
    standing.bestTime = whole(row, 2);
    standing.rank = static_cast<int>(whole(row, 3));
    standing.schoolName = text(row, 4);
    standing.studentName = text(row, 5);
    standing.birthYear = static_cast<int>(whole(row, 6));
    return std::optional<Standing>(std::move(standing));
}

Result<std::optional<StudentInfo>> SqlStore::student(const QString& school, int student) {
    Result<SqlRows> rows = read(kSelectStudent, {school, qint64{student}});
    if (!rows)
        return rows.error();
    if (rows.value().empty())
        return std::optional<StudentInfo>();
    const SqlRow& row = rows.value().front();
    return std::optional<StudentInfo>(
        StudentInfo{text(row, 0), text(row, 1), static_cast<int>(whole(row, 2))});
}

Result<QString> SqlStore::schoolName(const QString& school) {
    Result<SqlRows> rows = read(kSelectSchoolName, {school});
    if (!rows)
        return rows.error();
    return rows.value().empty() ? QString() : text(rows.value().front(), 0);
}

Result<QString> SqlStore::softName(int soft) {
    Result<SqlRows> rows = read(kSelectSoftName, {qint64{soft}});
    if (!rows)
        return rows.error();
    return rows.value().empty() ? QString() : text(rows.value().front(), 0);
}

Result<std::vector<LevelRecord>> SqlStore::studentLevels(const QString& school, int student) {
    Result<SqlRows> rows = read(kSelectStudentLevels, {school, qint64{student}});
    if (!rows)
        return rows.error();
    std::vector<LevelRecord> levels;
    for (const SqlRow& row : rows.value()) {
        LevelRecord record;
        record.soft = static_cast<int>(whole(row, 0));
        record.level = static_cast<int>(whole(row, 1));
        record.points = whole(row, 2);
        record.runs = whole(row, 3);
        record.passed = row.size() > 4 && row[4].has_value();
        record.passedDate = text(row, 4);
        levels.push_back(std::move(record));
    }
    return levels;
}

Result<std::vector<PassEntry>> SqlStore::schoolPasses(const QString& school, int viewer,
                                                      int perLevel) {
    Result<SqlRows> rows = read(kSelectSchoolPasses, {school, qint64{perLevel}, qint64{viewer}});
    if (!rows)
        return rows.error();
    std::vector<PassEntry> passes;
    for (const SqlRow& row : rows.value())
        passes.push_back({static_cast<int>(whole(row, 0)), text(row, 1),
                          static_cast<int>(whole(row, 2)), static_cast<int>(whole(row, 3)),
                          text(row, 4), static_cast<int>(whole(row, 5))});
    return passes;
}

// ---- The school page.

namespace {

const char* const kUpsertSchoolDay =
    "INSERT INTO school_days (school, soft, day, student, level, athome, start_points,"
    " start_runs, points, runs, best_time, uploads, last_seen)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, 1, $12)"
    " ON CONFLICT (school, soft, day, student, level, athome) DO UPDATE SET"
    " points = excluded.points, runs = excluded.runs, best_time = excluded.best_time,"
    " uploads = school_days.uploads + 1, last_seen = excluded.last_seen";
const char* const kUpsertSchoolLevel =
    "INSERT INTO school_levels (school, soft, student, level, school_points, home_points, runs,"
    " best_time, last_seen) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
    " ON CONFLICT (school, soft, student, level) DO UPDATE SET"
    " school_points = excluded.school_points, home_points = excluded.home_points,"
    " runs = excluded.runs, best_time = excluded.best_time, last_seen = excluded.last_seen";
const char* const kSelectSchoolPrograms =
    "SELECT r.soft, COALESCE(p.soft_name, '')"
    " FROM (SELECT DISTINCT soft FROM results WHERE school = $1) r"
    " LEFT JOIN programs p ON p.soft = r.soft ORDER BY r.soft";
const char* const kSelectSchoolStudents =
    "SELECT student, student_name, birth_year FROM students WHERE school = $1"
    " AND (CAST($2 AS BIGINT) < 0 OR student = $2)";
// The school page's reads of one program: $3 is one student, or -1 for all.
// Plain reads merged by the caller are faster than one statement joining them.
const char* const kSelectSchoolLevels =
    "SELECT student, level, school_points, home_points, runs, best_time, last_seen"
    " FROM school_levels WHERE school = $1 AND soft = $2"
    " AND (CAST($3 AS BIGINT) < 0 OR student = $3) ORDER BY student, level";
const char* const kSelectSchoolLevelPasses =
    "SELECT student, level, MIN(passed_date) FROM passes"
    " WHERE school = $1 AND soft = $2 AND passed = 1"
    " AND (CAST($3 AS BIGINT) < 0 OR student = $3) GROUP BY student, level";
const char* const kSelectSchoolToday =
    "SELECT student, level,"
    " SUM(CASE WHEN runs > start_runs THEN runs - start_runs ELSE 0 END),"
    " SUM(CASE WHEN points > start_points THEN points - start_points ELSE 0 END)"
    " FROM school_days WHERE school = $1 AND soft = $2 AND day = $4"
    " AND (CAST($3 AS BIGINT) < 0 OR student = $3) GROUP BY student, level";
const char* const kSelectStudentDays =
    "SELECT student, level, athome, day, points, runs, best_time, start_points, start_runs,"
    " uploads FROM school_days WHERE school = $1 AND student = $2 AND soft = $3"
    " ORDER BY day, level, athome";

bool isValidTime(qint64 seconds) {
    return seconds > 0 && seconds < 5000;
}

SchoolDay schoolDayFrom(const SqlRow& row) {
    SchoolDay day;
    day.student = static_cast<int>(whole(row, 0));
    day.level = static_cast<int>(whole(row, 1));
    day.athome = static_cast<int>(whole(row, 2));
    day.day = text(row, 3);
    day.points = whole(row, 4);
    day.runs = whole(row, 5);
    day.bestTime = whole(row, 6);
    // Totals sent by another computer may be lower; a day never adds less than nothing.
    day.dayPoints = std::max<qint64>(0, day.points - whole(row, 7));
    day.dayRuns = std::max<qint64>(0, day.runs - whole(row, 8));
    day.uploads = whole(row, 9);
    return day;
}

} // namespace

Status SqlStore::recordSchoolDay(SqlSession& session, const Upload& upload,
                                 const std::optional<PlaceFigures>& before,
                                 const std::optional<PlaceFigures>& other) {
    const PlaceKey& key = upload.key;
    // The day's start is what the place held before its first upload of the day.
    const qint64 startPoints = before ? before->points : 0;
    const qint64 startRuns = before ? before->runs : 0;
    const QString at =
        upload.receivedAt.isEmpty() ? upload.runDate + u' ' + upload.runTime : upload.receivedAt;
    const QString day = at.left(10);
    if (Status done = session.execute(kUpsertSchoolDay,
                                      {key.school, qint64{key.soft}, day, qint64{key.student},
                                       qint64{key.level}, qint64{key.athome}, startPoints,
                                       startRuns, upload.points, upload.runs, upload.bestTime, at});
        !done)
        return done;
    // Both places' totals: the upload's and what the other place holds.
    const qint64 otherPoints = other ? other->points : 0;
    const qint64 otherRuns = other ? other->runs : 0;
    qint64 best = isValidTime(upload.bestTime) ? upload.bestTime : 0;
    if (other && isValidTime(other->bestTime) && (best == 0 || other->bestTime < best))
        best = other->bestTime;
    const bool home = key.athome == 1;
    return session.execute(kUpsertSchoolLevel,
                           {key.school, qint64{key.soft}, qint64{key.student}, qint64{key.level},
                            home ? otherPoints : upload.points, home ? upload.points : otherPoints,
                            upload.runs + otherRuns, best, at});
}

Result<std::vector<SchoolProgram>> SqlStore::schoolPrograms(const QString& school) {
    Result<SqlRows> rows = read(kSelectSchoolPrograms, {school});
    if (!rows)
        return rows.error();
    std::vector<SchoolProgram> programs;
    for (const SqlRow& row : rows.value())
        programs.push_back({static_cast<int>(whole(row, 0)), text(row, 1)});
    return programs;
}

Result<SchoolTable> SqlStore::schoolTable(const QString& school, int soft, const QString& today,
                                          std::optional<int> student) {
    SchoolTable table;
    // School, program and student (-1 for all); the day's read also takes the day.
    const std::vector<SqlValue> values{school, qint64{soft},
                                       student ? qint64{*student} : qint64{-1}};
    std::vector<SqlValue> dayValues = values;
    dayValues.push_back(today);
    // One snapshot for all reads, so they agree with each other.
    Status done = run(false, [&](SqlSession& session) -> Status {
        Result<SqlFieldRows> figures = session.queryFields(kSelectSchoolLevels, values);
        if (!figures)
            return figures.error();
        // Where each student's levels begin in table.levels; they come ordered.
        std::vector<int> firstLevel(kStudentSlots, -1);
        table.levels.reserve(figures.value().size());
        for (const SqlFieldRow& row : figures.value()) {
            SchoolLevel level;
            level.student = static_cast<int>(whole(row, 0));
            level.level = static_cast<int>(whole(row, 1));
            level.schoolPoints = whole(row, 2);
            level.homePoints = whole(row, 3);
            level.runs = whole(row, 4);
            level.bestTime = whole(row, 5);
            level.lastSeen = text(row, 6);
            if (!isRosterNumber(level.student))
                continue;
            int& first = firstLevel[static_cast<std::size_t>(level.student)];
            if (first < 0)
                first = static_cast<int>(table.levels.size());
            table.levels.push_back(std::move(level));
        }
        const auto levelOf = [&](const SqlFieldRow& row) -> SchoolLevel* {
            const int number = static_cast<int>(whole(row, 0));
            const int level = static_cast<int>(whole(row, 1));
            if (!isRosterNumber(number) || firstLevel[static_cast<std::size_t>(number)] < 0)
                return nullptr;
            for (auto i = static_cast<std::size_t>(firstLevel[static_cast<std::size_t>(number)]);
                 i < table.levels.size() && table.levels[i].student == number; ++i) {
                if (table.levels[i].level == level)
                    return &table.levels[i];
            }
            return nullptr;
        };
        Result<SqlFieldRows> passes = session.queryFields(kSelectSchoolLevelPasses, values);
        if (!passes)
            return passes.error();
        for (const SqlFieldRow& row : passes.value()) {
            if (SchoolLevel* level = levelOf(row))
                level->passedDate = text(row, 2);
        }
        Result<SqlFieldRows> days = session.queryFields(kSelectSchoolToday, dayValues);
        if (!days)
            return days.error();
        for (const SqlFieldRow& row : days.value()) {
            if (SchoolLevel* level = levelOf(row)) {
                level->today = true;
                level->todayRuns = whole(row, 2);
                level->todayPoints = whole(row, 3);
            }
        }
        Result<SqlFieldRows> students =
            session.queryFields(kSelectSchoolStudents, {school, values[2]});
        if (!students)
            return students.error();
        for (const SqlFieldRow& row : students.value()) {
            const int number = static_cast<int>(whole(row, 0));
            if (isRosterNumber(number) && firstLevel[static_cast<std::size_t>(number)] >= 0)
                table.students.push_back({number, text(row, 1), static_cast<int>(whole(row, 2))});
        }
        return success();
    });
    if (!done)
        return done.error();
    return table;
}

Result<std::vector<SchoolDay>> SqlStore::studentDays(const QString& school, int student, int soft) {
    Result<SqlRows> rows = read(kSelectStudentDays, {school, qint64{student}, qint64{soft}});
    if (!rows)
        return rows.error();
    std::vector<SchoolDay> days;
    days.reserve(rows.value().size());
    for (const SqlRow& row : rows.value())
        days.push_back(schoolDayFrom(row));
    return days;
}

} // namespace kavoret::server
