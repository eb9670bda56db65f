#include "WriteLimiter.h"

#include <algorithm>

namespace kavoret::server {

bool WriteLimiter::allow(const QString& school, qint64 nowMs) {
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(school);
    if (found == buckets_.end())
        found = buckets_.insert(school, Bucket{burst_, nowMs});
    Bucket& bucket = found.value();
    // A clock that went back (it never should) refills nothing.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.lastMs);
    bucket.tokens =
        std::min(burst_, bucket.tokens + static_cast<double>(elapsed) * perSecond_ / 1000);
    bucket.lastMs = std::max(bucket.lastMs, nowMs);
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

} // namespace kavoret::server
