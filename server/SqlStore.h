#pragma once

#include "Store.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace kavoret::server {

// A bound parameter: a whole number, a number or a text.
using SqlValue = std::variant<qint64, double, QString>;
// A result row, every field as text (empty optional for NULL).
using SqlRow = std::vector<std::optional<QString>>;
using SqlRows = std::vector<SqlRow>;
// A result field as the database gave it: NULL, a whole number or a text.
using SqlField = std::variant<std::monostate, qint64, QString>;
using SqlFieldRow = std::vector<SqlField>;
using SqlFieldRows = std::vector<SqlFieldRow>;

// One database connection, used by one thread at a time. Statements are written
// with $1, $2, … placeholders and values are always bound, never spliced in.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    virtual Result<SqlRows> query(const char* sql, const std::vector<SqlValue>& parameters) = 0;
    // The same rows with whole numbers kept as numbers where the connection
    // knows them (saves turning them into text and back for large reads); by
    // default every field as text.
    virtual Result<SqlFieldRows> queryFields(const char* sql,
                                             const std::vector<SqlValue>& parameters);
    Status execute(const char* sql, const std::vector<SqlValue>& parameters);
};

// The store on an SQL database: the statements and the mapping of rows, shared
// by SQLite and PostgreSQL; the subclasses bring the connections.
class SqlStore : public Store {
public:
    Status upload(const Upload& upload) override;
    void submitUpload(Upload upload, Written written) override;
    Status setPass(const PlaceKey& key, bool passed, const QString& date) override;
    Status replaceRecentDays(const PlaceKey& key, const std::vector<StoredDay>& days) override;

    Result<std::optional<PlaceTotals>> totals(const PlaceKey& key) override;
    Result<std::vector<StoredDay>> recentDays(const PlaceKey& key) override;
    Result<PlaceRecord> place(const PlaceKey& key) override;
    Result<WorldRanking> worldRanking(int soft, int level, int leaders) override;
    Result<std::optional<Standing>> standing(int soft, int level, const QString& school,
                                             int student) override;
    Result<std::optional<StudentInfo>> student(const QString& school, int student) override;
    Result<QString> schoolName(const QString& school) override;
    Result<QString> softName(int soft) override;
    Result<std::vector<LevelRecord>> studentLevels(const QString& school, int student) override;
    Result<std::vector<PassEntry>> schoolPasses(const QString& school, int viewer,
                                                int perLevel) override;

    // The school page's queries.
    Result<std::vector<SchoolProgram>> schoolPrograms(const QString& school) override;
    Result<SchoolTable> schoolTable(const QString& school, int soft, const QString& today,
                                    std::optional<int> student) override;
    Result<std::vector<SchoolDay>> studentDays(const QString& school, int student,
                                               int soft) override;

    // The tables and indexes, in statements both databases accept.
    static const std::vector<const char*>& schema();

protected:
    using Work = std::function<Status(SqlSession&)>;
    // Runs work on a connection of this thread's own; a writing work runs in one
    // transaction, committed when it succeeds and rolled back when it fails.
    virtual Status run(bool writes, const Work& work) = 0;
    // Runs a writing work like run() and calls written with its outcome; by
    // default at once, on the caller's thread.
    virtual void runLater(Work work, Written written);

private:
    // A place's figures as stored before an upload.
    struct PlaceFigures {
        qint64 points = 0;
        qint64 runs = 0;
        qint64 bestTime = 0;
    };
    // Writes the upload's day of the school page from what its place held
    // before and what the other place holds.
    static Status recordSchoolDay(SqlSession& session, const Upload& upload,
                                  const std::optional<PlaceFigures>& before,
                                  const std::optional<PlaceFigures>& other);
    static Status storeUpload(SqlSession& session, const Upload& upload);
    Result<SqlRows> read(const char* sql, const std::vector<SqlValue>& parameters);
};

} // namespace kavoret::server
