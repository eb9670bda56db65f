#pragma once

#include "ConnectionPool.h"
#include "SqlStore.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kavoret::server {

// The store in one SQLite file, in write-ahead-log mode: any number of
// readers at once and one writer at a time. Each thread works on a connection
// of its own, taken from a pool.
//
// Writes are committed in groups: a write that arrives while another group is
// being committed waits in a queue, and the next group takes every waiting
// write into one transaction (each in a savepoint of its own, so one that
// fails leaves the others). Every caller returns only after its group's
// commit, so a write reported done is in the database. One group is written
// at a time, by the thread of one of its callers: there is never more than
// one writer.
class SqliteStore final : public SqlStore {
public:
    // Opens the file, creating it and its tables when missing.
    static Result<std::unique_ptr<SqliteStore>> open(const QString& path);
    ~SqliteStore() override;

protected:
    Status run(bool writes, const Work& work) override;

private:
    class Connection;
    explicit SqliteStore(QString path);
    Result<std::unique_ptr<Connection>> connect();

    struct WriteJob;
    Status runRead(const Work& work);
    // Commits the writes of one group on one connection; sets each one's result.
    void commitGroup(const std::vector<WriteJob*>& group);
    Result<std::unique_ptr<Connection>> takeConnection();

    QString path_;
    ConnectionPool<Connection> pool_;
    // The writes waiting for the next group, and whether a group is being
    // written (by the thread of one of its writes).
    std::mutex queueMutex_;
    std::condition_variable groupDone_;
    std::vector<WriteJob*> queue_;
    bool committing_ = false;
};

} // namespace kavoret::server
