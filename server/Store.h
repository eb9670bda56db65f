#pragma once

#include "frame/Result.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavoret::server {

// Where a student's figures are kept: school, place (0 at school, 1 at home),
// student, program (catalogue number) and level.
struct PlaceKey {
    QString school;
    int athome = 0;
    int student = 0;
    int soft = 0;
    int level = 0;
};

// One upload of a finished run: the student's totals at the place, as the
// program counts them, with who sent them and when.
struct Upload {
    PlaceKey key;
    QString schoolName;
    QString studentName;
    int birthYear = 0;
    int softGroup = 0;
    QString softName;
    QString runDate; // yyyy-MM-dd, as the computer sent it
    QString runTime; // HH:mm:ss, as the computer sent it
    qint64 points = 0;
    qint64 runs = 0;
    qint64 bestTime = 0; // 99999 when the student has no valid time
    // When the server received it, "yyyy-MM-dd HH:mm:ss" by the server's own
    // clock: what a student was last seen by, which no computer can set.
    QString receivedAt;
    // Whether the program title sent replaces the one stored. A title is shown
    // to every school, so a server serving schools keeps the first one sent.
    bool replaceSoftName = true;
};

struct PlaceTotals {
    qint64 points = 0;
    qint64 runs = 0;
    qint64 bestTime = 0;
    QString runDate;
    QString runTime;
};

// One of the student's recent days, newest first in a list.
struct StoredDay {
    QString date; // yyyy-MM-dd
    double runs = 0;
    double points = 0;
    double time = 0;
};

// What the totals page shows of a place: its totals (none before the first
// upload) and its recent days.
struct PlaceRecord {
    std::optional<PlaceTotals> totals;
    std::vector<StoredDay> days;
};

// A student's place among all students of all schools on a program and level,
// by points over school and home together.
struct Standing {
    int rank = 0;
    QString school;
    int student = 0;
    QString schoolName;
    QString studentName;
    qint64 points = 0;
    qint64 runs = 0;
    qint64 bestTime = 0;
    int birthYear = 0; // 0 when not known
};

struct WorldRanking {
    int students = 0;              // students ranked on the program and level
    std::vector<Standing> leaders; // the first ones, best first
};

struct StudentInfo {
    QString schoolName;
    QString studentName;
    int birthYear = 0;
};

// A student's figures and pass on one program and level.
struct LevelRecord {
    int soft = 0;
    int level = 0;
    qint64 points = 0; // school and home together
    qint64 runs = 0;
    bool passed = false;
    QString passedDate; // yyyy-MM-dd of the first pass
};

// A student of a school who passed a program's level.
struct PassEntry {
    int student = 0;
    QString studentName;
    int soft = 0;
    int level = 0;
    QString passedDate;
    int passers = 0; // how many of the school's students passed the level
};

// ---- The school page: a school's students, their levels and their days.

// A program the school's students have figures on.
struct SchoolProgram {
    int soft = 0;
    QString title; // as the program last sent it
};

// A student of the school as last uploaded.
struct SchoolStudent {
    int student = 0;
    QString name;
    int birthYear = 0;
};

// A student's figures on one level: totals at school and at home, the best
// valid time of both, the first pass, the last upload and what today added.
struct SchoolLevel {
    int student = 0;
    int level = 0;
    qint64 schoolPoints = 0;
    qint64 homePoints = 0;
    qint64 runs = 0;
    qint64 bestTime = 0; // 0 when neither place has a valid time
    QString passedDate;  // yyyy-MM-dd, empty when not passed
    QString lastSeen;    // yyyy-MM-dd HH:mm:ss by the server's clock, empty when unknown
    bool today = false;  // uploaded on the server day asked for
    qint64 todayRuns = 0;
    qint64 todayPoints = 0;
};

// A student's day at one place on one level (server days): the totals after
// the day's last upload and what the day added to them.
struct SchoolDay {
    int student = 0;
    int level = 0;
    int athome = 0;
    QString day; // yyyy-MM-dd
    qint64 points = 0;
    qint64 runs = 0;
    qint64 bestTime = 0;
    qint64 dayPoints = 0;
    qint64 dayRuns = 0;
    qint64 uploads = 0;
};

// Everything the school page shows of one program, only of the one school.
struct SchoolTable {
    std::vector<SchoolStudent> students; // those with figures on the program
    std::vector<SchoolLevel> levels;     // by student, then level
};

// The queries of the school page, beside the store's others.
class SchoolStore {
public:
    virtual ~SchoolStore() = default;
    // The programs the school's students have figures on, by catalogue number.
    virtual Result<std::vector<SchoolProgram>> schoolPrograms(const QString& school) = 0;
    // The school's students on the program with their figures per level;
    // today is the server day (yyyy-MM-dd) whose runs and points are counted.
    // With a student, only that student.
    virtual Result<SchoolTable> schoolTable(const QString& school, int soft, const QString& today,
                                            std::optional<int> student) = 0;
    // The student's days on the program, oldest first.
    virtual Result<std::vector<SchoolDay>> studentDays(const QString& school, int student,
                                                       int soft) = 0;
};

// What the server keeps. Every operation may be called from several threads at
// once; an implementation serialises what must be serialised. Values reach the
// database only as bound parameters.
class Store : public SchoolStore {
public:
    virtual ~Store() = default;

    // Stores the student's names and the totals at the place, replacing the
    // previous totals (the program sends totals, not increments).
    virtual Status upload(const Upload& upload) = 0;
    // Called with the outcome of a write, once, on the thread that wrote it.
    using Written = std::function<void(Status)>;
    // The same as upload(), but the caller does not wait: written is called
    // once the upload is stored (or has failed), at once or later on a thread
    // of the store's own. By default the upload is stored at once.
    virtual void submitUpload(Upload upload, Written written) { written(this->upload(upload)); }
    // Whether submitUpload returns at once, leaving the write to a thread of
    // the store's own, so that it may be called where nothing may wait.
    virtual bool queuesWrites() const { return false; }
    // Stores the pass of the place. A pass once stored stays, with the date of
    // the first one: passed false never withdraws it.
    virtual Status setPass(const PlaceKey& key, bool passed, const QString& date) = 0;
    // Replaces the recent days of the place (newest first, at most ten).
    virtual Status replaceRecentDays(const PlaceKey& key, const std::vector<StoredDay>& days) = 0;

    virtual Result<std::optional<PlaceTotals>> totals(const PlaceKey& key) = 0;
    virtual Result<std::vector<StoredDay>> recentDays(const PlaceKey& key) = 0;
    // Both of the place, read at one moment.
    virtual Result<PlaceRecord> place(const PlaceKey& key) = 0;
    virtual Result<WorldRanking> worldRanking(int soft, int level, int leaders) = 0;
    virtual Result<std::optional<Standing>> standing(int soft, int level, const QString& school,
                                                     int student) = 0;
    virtual Result<std::optional<StudentInfo>> student(const QString& school, int student) = 0;
    // The latest school name sent for the school, empty when none.
    virtual Result<QString> schoolName(const QString& school) = 0;
    // The title the program sent with its last upload, empty when none.
    virtual Result<QString> softName(int soft) = 0;
    // Every program and level the student has figures or a pass on.
    virtual Result<std::vector<LevelRecord>> studentLevels(const QString& school, int student) = 0;
    // The passes of the school's students, by program, level and date: per
    // program and level the first perLevel students to pass and the viewer.
    virtual Result<std::vector<PassEntry>> schoolPasses(const QString& school, int viewer,
                                                        int perLevel) = 0;
};

// How long a PostgreSQL store waits: for a connection (unless the URI gives its
// own connect_timeout) and for any one statement.
struct StoreOptions {
    int connectTimeoutSeconds = 10;
    int statementTimeoutMs = 5000;
};

// Opens the store a --database value names: a postgresql:// (or postgres://)
// connection URI, otherwise the path of an SQLite file, created when missing
// and readable by the server's user only.
Result<std::unique_ptr<Store>> openStore(const QString& database, const StoreOptions& options = {});

// The --database value as messages show it: without the password of a URI's
// user information, of a URI's "password" parameter or of a "password=" of a
// key=value connection string.
QString databaseForMessages(const QString& database);

} // namespace kavoret::server
