#pragma once

#include "ConnectionPool.h"
#include "SqlStore.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavoret::server {

// The store in one SQLite file, in write-ahead-log mode: any number of
// readers at once and one writer at a time. Each reading thread works on a
// connection of its own, taken from a pool.
//
// Every write goes through one writer thread, which commits them in groups:
// the writes that arrive while a group is being committed wait in a queue,
// and the next group takes every waiting write into one transaction (each in
// a savepoint of its own, so one that fails leaves the others). A write is
// reported done only after its group's commit, so a write reported done is
// in the database. A caller may wait for its write (run) or be called back
// from the writer once it is committed (runLater), holding no thread.
class SqliteStore final : public SqlStore {
public:
    // Opens the file, creating it and its tables when missing.
    static Result<std::unique_ptr<SqliteStore>> open(const QString& path);
    ~SqliteStore() override;
    bool queuesWrites() const override { return true; }

protected:
    Status run(bool writes, const Work& work) override;
    void runLater(Work work, Written written) override;

private:
    class Connection;
    explicit SqliteStore(QString path);
    Result<std::unique_ptr<Connection>> connect();

    struct WriteJob;
    Status runRead(const Work& work);
    // The writer thread: commits group after group until the store closes.
    void writeGroups();
    // Commits the writes of one group; sets each one's result.
    void commitGroup(const std::vector<WriteJob*>& group);
    Result<std::unique_ptr<Connection>> takeConnection();

    QString path_;
    ConnectionPool<Connection> pool_; // the readers'
    std::unique_ptr<Connection> writerConnection_;
    // The writes waiting for the next group.
    std::mutex queueMutex_;
    std::condition_variable writesWaiting_;
    std::condition_variable groupDone_;
    std::vector<WriteJob*> queue_;
    bool quit_ = false;
    std::thread writer_;

    // The log's size in pages at which the writer checkpoints.
    int checkpointPages_ = 4096;
};

} // namespace kavoret::server
