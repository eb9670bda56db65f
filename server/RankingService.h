#pragma once

#include "Programs.h"
#include "Schools.h"
#include "Store.h"
#include "WriteLimiter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kavoret::server {

class ParameterReader;

// An answer of the server.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QString problem; // why a request was refused or failed, for the log
};

// The server's own clock: the date and time it stores with what it receives
// and a monotonic count of milliseconds for the limit on writes.
struct ServiceClock {
    std::function<QDateTime()> now;
    std::function<qint64()> elapsedMs;
    // The computer's clock.
    static ServiceClock system();
};

// Answers the ranking server's pages: decodes and checks the query, stores what
// the program sends and builds the pages it reads or shows.
//
// Without schools the server is open: every page lies under "/benkyouRanking/"
// and answers for any school. With schools every page lies under
// "/<token>/benkyouRanking/" and answers only for the token's school: another
// school's number is refused (403), the school's writes are limited by a
// WriteLimiter (429 beyond it) and its name comes from the schools file.
class SchoolService;

class RankingService {
public:
    using Today = std::function<QDate()>;
    // today gives the date a pass is stored with; the time comes from the
    // computer's clock.
    RankingService(Store& store, const Programs& programs, Today today);
    // schools, when given, must outlive the service.
    RankingService(Store& store, const Programs& programs, ServiceClock clock,
                   const Schools* schools = nullptr);
    ~RankingService();
    RankingService(const RankingService&) = delete;
    RankingService& operator=(const RankingService&) = delete;

    // rawPath and rawQuery as they arrived, still percent-encoded.
    Reply handle(const QByteArray& rawPath, const QByteArray& rawQuery);
    // Called once with the answer to a request.
    using Answered = std::function<void(Reply)>;
    // The same, without waiting for the store's writer: answered is called
    // once, before this returns or, for an upload, later on the store's
    // writer thread once the upload is stored.
    void handle(const QByteArray& rawPath, const QByteArray& rawQuery, Answered answered);
    // The same for a request that needs no call that may wait (a refusal, an
    // upload to a store that queues its writes): handles it, so that it can
    // be done on a thread that must never wait, and returns true. Otherwise
    // returns false having done nothing (answered is left as it was).
    bool handleWithoutWaiting(const QByteArray& rawPath, const QByteArray& rawQuery,
                              Answered& answered);

    // How many students the pages that list students show at most, besides
    // the asking student's own line.
    static constexpr int kLeaders = 100;
    // The school year starts in April: it decides the grades on the ranking.
    static constexpr int kSchoolYearStartMonth = 4;

private:
    // Allowed: every store call waits for its outcome. Later: an upload goes
    // to the store, which calls *later once it is stored. Never: the same, and
    // a request that needs another store call is left unhandled.
    enum class Waiting { Allowed, Later, Never };
    // The request's answer. An upload handed to the store takes *later (leaves
    // it empty) and the answer returned is then unused; none when a request is
    // left unhandled.
    std::optional<Reply> dispatch(const QByteArray& rawPath, const QByteArray& rawQuery,
                                  Waiting waiting, Answered* later);
    // The upload the parameters describe, or the refusal of a malformed one.
    std::optional<Reply> readUpload(ParameterReader& parameters, Upload& upload);
    Reply upload(ParameterReader& parameters);
    Reply submitUpload(ParameterReader& parameters, Answered& answered);
    Reply totals(ParameterReader& parameters);
    Reply updateRecentDays(ParameterReader& parameters);
    Reply worldRank(ParameterReader& parameters);
    Reply clearNotification(ParameterReader& parameters);
    Reply rankingPage(ParameterReader& parameters);
    Reply recentResults(ParameterReader& parameters);
    Reply personalPasses(ParameterReader& parameters);
    Reply passList(ParameterReader& parameters);
    Reply programInfo(ParameterReader& parameters);

    QString programTitle(int soft, QString& problem);
    // The school name the pages show for a school number: the schools file's
    // when there is one (empty for a school it does not list).
    QString shownSchoolName(const QString& school, const QString& stored) const;

    Store& store_;
    const Programs& programs_;
    ServiceClock clock_;
    const Schools* schools_ = nullptr;
    WriteLimiter writes_;

    // The school page, under a school's teacher token: path is what follows
    // the token.
    Reply schoolPage(const School& school, const QString& path, const QByteArray& rawQuery);
    std::unique_ptr<SchoolService> school_;
};

} // namespace kavoret::server
