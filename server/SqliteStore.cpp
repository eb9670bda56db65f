#include "SqliteStore.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <unordered_map>

namespace kavoret::server {

namespace {

// How long a connection waits for another process's writer before it fails.
constexpr int kBusyTimeoutMs = 10000;
// Writes committed in one transaction at most: bounds how long the writes of
// a group wait for the ones before them.
constexpr std::size_t kMaxGroup = 64;
// The write-ahead log is copied into the database once it holds this much:
// four times SQLite's default, so the writer stops for the disk less often.
constexpr int kCheckpointBytes = 4 * 1024 * 1024;

} // namespace

class SqliteStore::Connection final : public SqlSession {
public:
    Connection(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    ~Connection() override {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Result<SqlRows> query(const char* sql, const std::vector<SqlValue>& parameters) override {
        return rowsOf<std::optional<QString>>(
            sql, parameters, [](sqlite3_stmt* statement, int column) -> std::optional<QString> {
                if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                    return std::nullopt;
                return textOf(statement, column);
            });
    }

    Result<SqlFieldRows> queryFields(const char* sql,
                                     const std::vector<SqlValue>& parameters) override {
        return rowsOf<SqlField>(sql, parameters, [](sqlite3_stmt* statement, int column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL:
                return SqlField{};
            case SQLITE_INTEGER:
                return SqlField{qint64{sqlite3_column_int64(statement, column)}};
            default:
                return SqlField{textOf(statement, column)};
            }
        });
    }

    static QString textOf(sqlite3_stmt* statement, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        return QString::fromUtf8(text, bytes);
    }

    // Runs a statement with its parameters bound, each row's fields read by field.
    template <typename Field, typename Read>
    Result<std::vector<std::vector<Field>>>
    rowsOf(const char* sql, const std::vector<SqlValue>& parameters, Read field) {
        Result<sqlite3_stmt*> prepared = statement(sql);
        if (!prepared)
            return prepared.error();
        sqlite3_stmt* statement = prepared.value();
        // The statement is reset however this ends, so it can be used again.
        struct Reset {
            sqlite3_stmt* statement;
            ~Reset() {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        } reset{statement};

        int index = 0;
        for (const SqlValue& value : parameters) {
            ++index;
            int rc = SQLITE_OK;
            if (const auto* whole = std::get_if<qint64>(&value)) {
                rc = sqlite3_bind_int64(statement, index, *whole);
            } else if (const auto* number = std::get_if<double>(&value)) {
                rc = sqlite3_bind_double(statement, index, *number);
            } else {
                const QByteArray text = std::get<QString>(value).toUtf8();
                rc = sqlite3_bind_text(statement, index, text.constData(),
                                       static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                return failure();
        }

        std::vector<std::vector<Field>> rows;
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                return failure();
            std::vector<Field> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int column = 0; column < columns; ++column)
                row.push_back(field(statement, column));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // A statement without parameters or rows (BEGIN, COMMIT, SAVEPOINT …),
    // prepared once like the others.
    Status control(const char* sql) {
        Result<SqlRows> done = query(sql, {});
        if (!done)
            return done.error();
        return success();
    }

    // Whether a transaction is open; SQLite ends one by itself on some errors
    // (a full disk, an I/O error).
    bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

    sqlite3* handle() const { return db_; }

    Status plain(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return failure();
        return success();
    }

    Error failure() const {
        return Error{QStringLiteral("SQLite database %1: %2")
                         .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)))};
    }

private:
    // Statements are prepared once per connection; the texts are constants, so
    // their addresses identify them.
    Result<sqlite3_stmt*> statement(const char* sql) {
        if (auto found = statements_.find(sql); found != statements_.end())
            return found->second;
        // SQLite numbers its parameters ?1, ?2, …; the statements say $1, $2, ….
        std::string text(sql);
        for (char& c : text) {
            if (c == '$')
                c = '?';
        }
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
            return failure();
        statements_.emplace(sql, prepared);
        return prepared;
    }

    sqlite3* db_;
    QString path_;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

SqliteStore::SqliteStore(QString path) : path_(std::move(path)) {}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(queueMutex_);
        quit_ = true;
    }
    writesWaiting_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

Result<std::unique_ptr<SqliteStore::Connection>> SqliteStore::connect() {
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path_);
    const int rc =
        sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto connection = std::make_unique<Connection>(db, path_);
    if (rc != SQLITE_OK)
        return connection->failure();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // With the write-ahead log a commit is safe against a crash of the server;
    // only a power cut may take the last commits.
    if (Status done = connection->plain("PRAGMA synchronous = NORMAL"); !done)
        return done.error();
    // A group's savepoints keep the pages they change in a journal of their
    // own: in memory, rather than in a temporary file made and deleted for
    // each group once it outgrows 64 KiB.
    if (Status done = connection->plain("PRAGMA temp_store = MEMORY"); !done)
        return done.error();
    return connection;
}

Result<std::unique_ptr<SqliteStore>> SqliteStore::open(const QString& path) {
    // The students' names are in the file: a new one is made readable by the
    // server's user only. SQLite gives its write-ahead log and shared-memory
    // files the permissions of the database file.
    const QByteArray file = QFile::encodeName(path);
    const int made = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
    else if (errno != EEXIST)
        return Error{QStringLiteral("SQLite database %1: cannot be created: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    std::unique_ptr<SqliteStore> store(new SqliteStore(path));
    Result<std::unique_ptr<Connection>> first = store->connect();
    if (!first)
        return first.error();
    Connection& connection = *first.value();
    // Every page a write changes goes whole into the write-ahead log: an
    // upload changes a row or two in each of a dozen tables and indexes, so
    // small pages write a quarter of what the default 4 KiB ones would. Only
    // a new file takes it; an existing one keeps the size it was made with.
    if (Status done = connection.plain("PRAGMA page_size = 1024"); !done)
        return done.error();
    Result<SqlRows> mode = connection.query("PRAGMA journal_mode = WAL", {});
    if (!mode)
        return mode.error();
    if (mode.value().empty() || mode.value().front().empty() ||
        mode.value().front().front().value_or(QString()).toLower() != QStringLiteral("wal"))
        return Error{
            QStringLiteral("SQLite database %1: cannot use write-ahead logging").arg(path)};
    Result<SqlRows> pageSize = connection.query("PRAGMA page_size", {});
    if (!pageSize)
        return pageSize.error();
    const int bytes = pageSize.value().empty() || pageSize.value().front().empty()
                          ? 0
                          : pageSize.value().front().front().value_or(QString()).toInt();
    store->checkpointPages_ = kCheckpointBytes / std::max(bytes, 512);
    store->writer_ = std::thread([raw = store.get()] { raw->writeGroups(); });
    Status created = store->run(true, [](SqlSession& session) -> Status {
        for (const char* statement : SqlStore::schema()) {
            if (Status done = session.execute(statement, {}); !done)
                return done;
        }
        return success();
    });
    if (!created)
        return created.error();
    return store;
}

struct SqliteStore::WriteJob {
    Work work;
    // Called after the commit, for a write whose caller does not wait.
    Written written;
    Status result = success();
    bool done = false;
};

Result<std::unique_ptr<SqliteStore::Connection>> SqliteStore::takeConnection() {
    if (std::unique_ptr<Connection> connection = pool_.takeIdle())
        return connection;
    return connect();
}

Status SqliteStore::run(bool writes, const Work& work) {
    if (!writes)
        return runRead(work);
    WriteJob job;
    job.work = work;
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&job);
    writesWaiting_.notify_one();
    groupDone_.wait(lock, [&] { return job.done; });
    return job.result;
}

void SqliteStore::runLater(Work work, Written written) {
    auto job = std::make_unique<WriteJob>();
    job->work = std::move(work);
    // A job with a callback is the writer's to delete: it needs one, even one
    // that does nothing.
    job->written = written ? std::move(written) : [](const Status&) {};
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(job.get());
        (void)job.release();
    }
    writesWaiting_.notify_one();
}

void SqliteStore::writeGroups() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        writesWaiting_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        // Writes queued before the store closes are still written.
        if (queue_.empty())
            return;
        // Everything that came while the last group was written, so a busy
        // server commits many writes at once; at most kMaxGroup, which bounds
        // how long the first of them waits for the last.
        const auto taken = static_cast<std::ptrdiff_t>(std::min(queue_.size(), kMaxGroup));
        std::vector<WriteJob*> group(queue_.begin(), queue_.begin() + taken);
        queue_.erase(queue_.begin(), queue_.begin() + taken);
        lock.unlock();
        try {
            commitGroup(group);
        } catch (...) {
            // Out of memory, most likely. The group's writes are reported
            // failed, and the writer's connection is closed, which undoes a
            // transaction left open; the next group opens a new one.
            for (WriteJob* job : group)
                job->result = Error{QStringLiteral("SQLite database %1: the writes of a group "
                                                   "failed (out of memory?)")
                                        .arg(path_)};
            writerConnection_.reset();
        }
        // A waiting caller's job lives on its stack: marked done under the
        // lock. A job whose caller does not wait is the writer's to delete.
        std::vector<WriteJob*> waiting;
        for (WriteJob* job : group) {
            if (!job->written) {
                waiting.push_back(job);
                continue;
            }
            // The callback is the caller's: whatever it does, the writer goes on.
            try {
                job->written(job->result);
            } catch (...) {
            }
            delete job;
        }
        lock.lock();
        if (waiting.empty())
            continue;
        for (WriteJob* job : waiting)
            job->done = true;
        groupDone_.notify_all();
    }
}

void SqliteStore::commitGroup(const std::vector<WriteJob*>& group) {
    // The writer keeps a connection of its own: its pages stay cached, as no
    // other connection writes.
    if (!writerConnection_) {
        Result<std::unique_ptr<Connection>> made = connect();
        if (!made) {
            for (WriteJob* job : group)
                job->result = made.error();
            return;
        }
        writerConnection_ = std::move(made).value();
        // The writer copies the log into the database itself, between two
        // groups, once the log holds kCheckpointBytes: then nothing is
        // written meanwhile, so the log starts over from its beginning and
        // stays that size however long the writes go on. (Copied by another
        // thread while the writer goes on, it never catches up and grows.)
        sqlite3_wal_autocheckpoint(writerConnection_->handle(), checkpointPages_);
    }
    Connection* connection = writerConnection_.get();
    // The writes of the open transaction that succeeded so far.
    std::vector<WriteJob*> pending;
    const auto failAll = [&](const Error& error) {
        for (WriteJob* job : pending)
            job->result = error;
        pending.clear();
    };
    const auto commit = [&] {
        if (!connection->inTransaction())
            return;
        if (Status committed = connection->control("COMMIT"); !committed) {
            (void)connection->plain("ROLLBACK");
            failAll(committed.error());
        }
        pending.clear();
    };
    for (WriteJob* job : group) {
        if (!connection->inTransaction()) {
            // The write lock at once, so the group never has to give way half-way.
            if (Status begun = connection->control("BEGIN IMMEDIATE"); !begun) {
                job->result = begun;
                continue;
            }
        }
        if (Status saved = connection->control("SAVEPOINT write"); !saved) {
            job->result = saved;
            continue;
        }
        Status done = success();
        try {
            done = job->work(*connection);
        } catch (const std::exception& error) {
            done = Error{QStringLiteral("failed: %1").arg(QString::fromLocal8Bit(error.what()))};
        } catch (...) {
            done = Error{QStringLiteral("failed: an unknown exception")};
        }
        if (done) {
            if (Status released = connection->control("RELEASE write"); !released)
                done = released;
            else
                pending.push_back(job);
        }
        if (done)
            continue;
        job->result = done;
        if (connection->inTransaction()) {
            // Only this write is undone; the group's others stay.
            (void)connection->control("ROLLBACK TO write");
            (void)connection->control("RELEASE write");
        } else {
            // SQLite rolled the whole transaction back: the writes before this
            // one are gone too and are reported failed.
            failAll(done.error());
        }
    }
    commit();
}

Status SqliteStore::runRead(const Work& work) {
    Result<std::unique_ptr<Connection>> taken = takeConnection();
    if (!taken)
        return taken.error();
    std::unique_ptr<Connection> connection = std::move(taken).value();
    // One snapshot for all the statements of the work.
    Status result = connection->control("BEGIN");
    if (result) {
        result = work(*connection);
        if (Status ended = connection->control(result ? "COMMIT" : "ROLLBACK"); result && !ended)
            result = ended;
    }
    if (!result && connection->inTransaction())
        (void)connection->plain("ROLLBACK");
    pool_.giveBack(std::move(connection));
    return result;
}

} // namespace kavoret::server
