#pragma once

#include "Programs.h"
#include "RankingService.h"
#include "Store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace kavoret::server {

// Answers the school page of one school for its teachers, under the school's
// teacher token: the page (""), the part it refreshes ("table"), the CSV
// ("csv"), a student's page ("student") and the page's own files. Whoever
// routes here has already found the school by its token; nothing of another
// school is ever read.
class SchoolService {
public:
    using Now = std::function<QDateTime()>;
    SchoolService(SchoolStore& store, const Programs& programs, Now now);

    // school and schoolName: the school the token belongs to; page: the path
    // after "/<token>/school/", still percent-encoded; rawQuery as it arrived.
    Reply handle(const QString& school, const QString& schoolName, const QByteArray& page,
                 const QByteArray& rawQuery);

    // The path segment the page lies under, after the token.
    static constexpr char kPath[] = "school";

private:
    Reply table(const QString& school, const QString& schoolName, const QString& page,
                const QByteArray& rawQuery);
    Reply student(const QString& school, const QString& schoolName, const QByteArray& rawQuery);

    SchoolStore& store_;
    const Programs& programs_;
    Now now_;
};

} // namespace kavoret::server
