#pragma once

#include <QHash>
#include <QString>
#include <mutex>

namespace kavoret::server {

// How many writes a school may send: a token bucket per school that holds up
// to burst writes and refills at perSecond. A write takes one; when the bucket
// is empty the write is refused.
class WriteLimiter {
public:
    // A classroom's computers each send four writes when a run ends (the upload,
    // the recent days and, on a clear, the two passes), and a run lasts well
    // over ten seconds: 50 computers ending together send 200 at once, and 50
    // computers ending a run every ten seconds send 20 a second. Both are far
    // above a real classroom and far below a flood of forged uploads.
    static constexpr double kPerSecond = 20;
    static constexpr double kBurst = 200;

    WriteLimiter(double perSecond = kPerSecond, double burst = kBurst)
        : perSecond_(perSecond), burst_(burst) {}

    // Whether the school may write now; nowMs is a monotonic clock in milliseconds.
    bool allow(const QString& school, qint64 nowMs);

private:
    struct Bucket {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    QHash<QString, Bucket> buckets_; // one per school of the schools file
};

} // namespace kavoret::server
