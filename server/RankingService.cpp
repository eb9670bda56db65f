#include "RankingService.h"

#include "Pages.h"
#include "Query.h"
#include "SchoolService.h"
#include "frame/LevelStudentTable.h"
#include "ranking/RankingContract.h"

#include "roster/Roster.h"

#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <limits>
#include <set>

namespace kavoret::server {

namespace {

constexpr qsizetype kMaxSchoolNumber = 64;
constexpr qsizetype kMaxName = 64;
constexpr qsizetype kMaxTitle = 128;
constexpr int kMaxCatalogueNumber = 999999;
constexpr qint64 kMaxFigure = std::numeric_limits<qint32>::max();

const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";

Reply answer(const QString& body, const QByteArray& type) {
    return Reply{200, type, body.toUtf8(), {}};
}

Reply answer(QByteArray body, const QByteArray& type) {
    return Reply{200, type, std::move(body), {}};
}

Reply refused(int status, const QString& problem) {
    QString reason = QStringLiteral("400 Bad Request");
    if (status == 403)
        reason = QStringLiteral("403 Forbidden");
    else if (status == 404)
        reason = QStringLiteral("404 Not Found");
    else if (status == 429)
        reason = QStringLiteral("429 Too Many Requests");
    return Reply{status, kText, (reason + QStringLiteral(": ") + problem + u'\n').toUtf8(),
                 problem};
}

// "yyyy-MM-dd HH:mm:ss", written by hand: QDateTime's format writer costs
// more than the rest of an upload's reading.
QString serverTimeText(const QDateTime& at) {
    const QDate date = at.date();
    const QTime time = at.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text);
}

Reply failed(const Error& error) {
    return Reply{500, kText, QByteArrayLiteral("500 Internal Server Error\n"), error.message};
}

QString schoolNumber(ParameterReader& parameters) {
    QString school = parameters.text("JukuNo", kMaxSchoolNumber);
    if (parameters.ok() && school.isEmpty())
        parameters.fail(QStringLiteral("JukuNo: empty"));
    return school;
}

int student(ParameterReader& parameters, const char* key = "SeitoNo") {
    return parameters.wholeInt(key, 0, kMaxStudent);
}

int soft(ParameterReader& parameters) {
    return parameters.wholeInt("SoftNo", 0, kMaxCatalogueNumber);
}

int level(ParameterReader& parameters) {
    return parameters.wholeInt("Level", 1, kMaxLevel);
}

// "2024-5-3" (the program's day 1) or "2024-05-03" (as the server sent it
// back) as yyyy-MM-dd; empty for an empty day.
std::optional<QString> dayDate(const QString& text, bool& valid) {
    valid = true;
    if (text.isEmpty() || text == QStringLiteral("0000-00-00"))
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(text);
    const QDate date =
        match.hasMatch()
            ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
            : QDate();
    if (!date.isValid()) {
        valid = false;
        return std::nullopt;
    }
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ServiceClock ServiceClock::system() {
    return {[] { return QDateTime::currentDateTime(); },
            [] {
                return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
            }};
}

RankingService::RankingService(Store& store, const Programs& programs, Today today)
    : store_(store), programs_(programs), clock_(ServiceClock::system()),
      school_(std::make_unique<SchoolService>(store, programs, [this] { return clock_.now(); })) {
    clock_.now = [today = std::move(today)] { return QDateTime(today(), QTime::currentTime()); };
}

RankingService::RankingService(Store& store, const Programs& programs, ServiceClock clock,
                               const Schools* schools)
    : store_(store), programs_(programs), clock_(std::move(clock)), schools_(schools),
      school_(std::make_unique<SchoolService>(store, programs, [this] { return clock_.now(); })) {}

RankingService::~RankingService() = default;

Reply RankingService::schoolPage(const School& school, const QString& path,
                                 const QByteArray& rawQuery) {
    static const QString base = u'/' + QLatin1String(SchoolService::kPath);
    // Without its slash the page's relative links would miss; send the browser on.
    if (path == base)
        return Reply{200,
                     kHtml,
                     QByteArrayLiteral("<!DOCTYPE html><meta charset=\"utf-8\">"
                                       "<meta http-equiv=\"refresh\" content=\"0; url=school/\">"
                                       "<a href=\"school/\">school/</a>\n"),
                     {}};
    // A teacher token opens nothing else: not a school's token for its pages.
    if (!path.startsWith(base + u'/'))
        return refused(404, QStringLiteral("no such page (no school's token)"));
    const QString page = path.mid(base.size() + 1);
    if (page.contains(u'/'))
        return refused(404, QStringLiteral("no such page"));
    return school_->handle(school.number, school.name, page.toUtf8(), rawQuery);
}

Reply RankingService::handle(const QByteArray& rawPath, const QByteArray& rawQuery) {
    return *dispatch(rawPath, rawQuery, Waiting::Allowed, nullptr);
}

void RankingService::handle(const QByteArray& rawPath, const QByteArray& rawQuery,
                            Answered answered) {
    Reply reply = *dispatch(rawPath, rawQuery, Waiting::Later, &answered);
    // An upload passed on to the store is answered once it is stored.
    if (answered)
        answered(std::move(reply));
}

bool RankingService::handleWithoutWaiting(const QByteArray& rawPath, const QByteArray& rawQuery,
                                          Answered& answered) {
    std::optional<Reply> reply = dispatch(rawPath, rawQuery, Waiting::Never, &answered);
    if (!reply)
        return false;
    if (answered)
        answered(std::move(*reply));
    return true;
}

std::optional<Reply> RankingService::dispatch(const QByteArray& rawPath, const QByteArray& rawQuery,
                                              Waiting waiting, Answered* later) {
    using Page = Reply (RankingService::*)(ParameterReader&);
    enum Kind { Reads, Writes, NoSchool };
    struct Route {
        QString page;
        Page method;
        Kind kind;
    };
    static const std::vector<Route> routes{
        {ranking::kUploadPage, &RankingService::upload, Writes},
        {ranking::kTotalsPage, &RankingService::totals, Reads},
        {ranking::kRecentDaysUpdatePage, &RankingService::updateRecentDays, Writes},
        {ranking::kWorldRankPage, &RankingService::worldRank, Reads},
        {ranking::kClearNotificationPage, &RankingService::clearNotification, Writes},
        {ranking::kRankingPage, &RankingService::rankingPage, Reads},
        {ranking::kRecentResultsPage, &RankingService::recentResults, Reads},
        {ranking::kPersonalPassPage, &RankingService::personalPasses, Reads},
        {ranking::kPassListPage, &RankingService::passList, Reads},
        {ranking::kProgramInfoPage, &RankingService::programInfo, NoSchool},
    };

    Result<QString> decoded = percentDecoded(rawPath);
    if (!decoded)
        return refused(404, QStringLiteral("no such page"));
    QString path = decoded.value();

    // With schools the path starts with a school's token: "/<token>/benkyouRanking/…".
    const School* school = nullptr;
    if (schools_) {
        const qsizetype slash = path.startsWith(u'/') ? path.indexOf(u'/', 1) : -1;
        if (slash > 1)
            school = schools_->byToken(path.mid(1, slash - 1));
        // A teacher token leads only to the school's page for its teachers.
        if (!school && slash > 1) {
            if (const School* teachers = schools_->byTeacherToken(path.mid(1, slash - 1))) {
                if (waiting == Waiting::Never)
                    return std::nullopt; // its pages read the store
                return schoolPage(*teachers, path.mid(slash), rawQuery);
            }
        }
        // The token is never written into the log: the problem names none.
        if (!school)
            return refused(404, QStringLiteral("no such page (no school's token)"));
        path = path.mid(slash);
        // An address written with a "/" after the token gives "//benkyouRanking/".
        while (path.startsWith(QStringLiteral("//")))
            path.remove(0, 1);
    }

    const Route* route = nullptr;
    if (path.startsWith(ranking::kRankingPath)) {
        const QString name = path.mid(ranking::kRankingPath.size());
        for (const Route& candidate : routes) {
            if (candidate.page == name)
                route = &candidate;
        }
    }
    if (!route)
        return refused(404, QStringLiteral("no such page"));
    // Only an upload to a store that queues its writes is answered without a
    // call that may wait; the rest is left before anything is counted.
    const bool queued = route->method == &RankingService::upload && store_.queuesWrites();
    if (waiting == Waiting::Never && !queued)
        return std::nullopt;

    Result<Query> query = Query::parse(rawQuery);
    if (!query)
        return refused(400, query.error().message);
    if (school && route->kind != NoSchool) {
        // A missing number is left to the page, which refuses it as such.
        const std::optional<QString> number = query.value().value(QStringLiteral("JukuNo"));
        if (number && *number != school->number)
            return refused(403, QStringLiteral("JukuNo: not the school of the token"));
        if (route->kind == Writes && !writes_.allow(school->number, clock_.elapsedMs()))
            return refused(429, QStringLiteral("the school sends more than %1 writes a second")
                                    .arg(WriteLimiter::kPerSecond));
    }
    ParameterReader parameters(query.value());
    if (waiting != Waiting::Allowed && route->method == &RankingService::upload)
        return submitUpload(parameters, *later);
    return (this->*route->method)(parameters);
}

QString RankingService::shownSchoolName(const QString& school, const QString& stored) const {
    if (!schools_)
        return stored;
    const School* listed = schools_->byNumber(school);
    return listed ? listed->name : QString();
}

std::optional<Reply> RankingService::readUpload(ParameterReader& parameters, Upload& upload) {
    upload.key.school = schoolNumber(parameters);
    upload.schoolName = parameters.text("JukuName", kMaxName);
    upload.key.student = student(parameters);
    upload.birthYear = parameters.wholeInt("SeitoUmare", 0, 9999);
    upload.studentName = parameters.text("SeitoName", kMaxName);
    upload.softGroup = parameters.wholeInt("SoftGroup", 0, kMaxCatalogueNumber);
    upload.key.soft = soft(parameters);
    upload.softName = parameters.text("SoftName", kMaxTitle);
    upload.key.level = level(parameters);
    upload.runDate = parameters.date("JisshiDate1");
    upload.runTime = parameters.time("JisshiTime1");
    upload.points = parameters.whole("point", 0, kMaxFigure);
    upload.runs = parameters.whole("kaisuu", 0, kMaxFigure);
    upload.key.athome = parameters.place("athome");
    upload.bestTime = parameters.whole("KirokuTime", 0, kMaxFigure);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    // The schools file names the school, never an upload; the server's clock
    // tells when the student was last seen, never the computer's. Nor does one
    // school retitle a program on every school's pages.
    if (schools_) {
        upload.schoolName = shownSchoolName(upload.key.school, upload.schoolName);
        upload.replaceSoftName = false;
    }
    upload.receivedAt = serverTimeText(clock_.now());
    return std::nullopt;
}

Reply RankingService::upload(ParameterReader& parameters) {
    Upload upload;
    if (std::optional<Reply> refusal = readUpload(parameters, upload))
        return *refusal;
    if (Status done = store_.upload(upload); !done)
        return failed(done.error());
    return answer(pages::stored(), kText);
}

Reply RankingService::submitUpload(ParameterReader& parameters, Answered& answered) {
    Upload upload;
    if (std::optional<Reply> refusal = readUpload(parameters, upload))
        return *refusal;
    store_.submitUpload(std::move(upload), [answered = std::move(answered)](Status done) {
        answered(done ? answer(pages::stored(), kText) : failed(done.error()));
    });
    // answered is the store's now: empty, so handle() leaves it to the store.
    answered = nullptr;
    return {};
}

Reply RankingService::totals(ParameterReader& parameters) {
    PlaceKey key;
    // The program asks for the school totals with an empty place.
    key.athome = parameters.place("athome", true);
    key.school = schoolNumber(parameters);
    key.student = student(parameters);
    key.soft = soft(parameters);
    key.level = level(parameters);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    Result<PlaceRecord> place = store_.place(key);
    if (!place)
        return failed(place.error());
    return answer(pages::totals(place.value().totals, place.value().days), kText);
}

Reply RankingService::updateRecentDays(ParameterReader& parameters) {
    PlaceKey key;
    key.athome = parameters.place("athome");
    key.school = schoolNumber(parameters);
    key.student = student(parameters);
    key.soft = soft(parameters);
    key.level = level(parameters);

    // Entries 1, 2, … up to the first one missing; today is always entry 1.
    std::vector<StoredDay> days;
    for (int entry = 1; entry <= ranking::kRecentDayEntries && parameters.ok(); ++entry) {
        const QString number = QString::number(entry);
        const std::optional<QString> date = parameters.optional(QStringLiteral("hiduke") + number);
        if (!date) {
            if (entry == 1)
                parameters.fail(QStringLiteral("hiduke1: missing"));
            break;
        }
        bool valid = true;
        const std::optional<QString> day = dayDate(*date, valid);
        if (!valid) {
            parameters.fail(QStringLiteral("hiduke%1: not a date written yyyy-m-d").arg(entry));
            break;
        }
        double figures[3] = {0, 0, 0};
        const char* const names[3] = {"kaisuu", "pointo", "saikoutime"};
        for (int i = 0; i < 3 && parameters.ok(); ++i) {
            const QString key = QLatin1String(names[i]) + number;
            // A value the program could not read from the server's page comes back empty.
            const QString value = parameters.optional(key).value_or(QString());
            if (!value.isEmpty() && !isDecimalNumber(value))
                parameters.fail(QStringLiteral("%1: not a number").arg(key));
            else
                figures[i] = value.toDouble();
        }
        if (day)
            days.push_back({*day, figures[0], figures[1], figures[2]});
    }
    if (!parameters.ok())
        return refused(400, parameters.problem());
    if (days.empty())
        return refused(400, QStringLiteral("hiduke1: empty"));
    if (Status done = store_.replaceRecentDays(key, days); !done)
        return failed(done.error());
    return answer(pages::stored(), kText);
}

Reply RankingService::worldRank(ParameterReader& parameters) {
    const int program = soft(parameters);
    const int onLevel = level(parameters);
    parameters.text("prgname", kMaxTitle);
    const int viewer = student(parameters, "Seitbangou");
    const QString school = schoolNumber(parameters);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    Result<std::optional<Standing>> standing = store_.standing(program, onLevel, school, viewer);
    if (!standing)
        return failed(standing.error());
    Result<WorldRanking> ranking = store_.worldRanking(program, onLevel, 0);
    if (!ranking)
        return failed(ranking.error());
    return answer(pages::worldRank(school, viewer, standing.value(), ranking.value().students),
                  kText);
}

Reply RankingService::clearNotification(ParameterReader& parameters) {
    PlaceKey key;
    key.school = schoolNumber(parameters);
    key.student = student(parameters);
    key.soft = soft(parameters);
    key.level = level(parameters);
    const int passed = parameters.wholeInt("gouhi", 0, 1);
    key.athome = parameters.place("athome");
    if (!parameters.ok())
        return refused(400, parameters.problem());
    // A pass once stored stays: "not passed" changes nothing.
    if (passed == 0)
        return answer(pages::stored(), kText);
    const QString today = clock_.now().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (Status done = store_.setPass(key, true, today); !done)
        return failed(done.error());
    return answer(pages::stored(), kText);
}

Reply RankingService::rankingPage(ParameterReader& parameters) {
    pages::RankingView view;
    const int program = soft(parameters);
    view.level = level(parameters);
    view.programTitle = parameters.text("prgname", kMaxTitle);
    view.viewerStudent = student(parameters, "Seitbangou");
    view.viewerSchool = schoolNumber(parameters);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    view.settings = programs_.level(program, view.level);
    Result<WorldRanking> ranking = store_.worldRanking(program, view.level, kLeaders);
    if (!ranking)
        return failed(ranking.error());
    view.ranking = std::move(ranking).value();
    Result<std::optional<Standing>> viewer =
        store_.standing(program, view.level, view.viewerSchool, view.viewerStudent);
    if (!viewer)
        return failed(viewer.error());
    view.viewer = viewer.value();
    view.schoolYear = roster::schoolYearFor(clock_.now().date(), kSchoolYearStartMonth);
    // Students of other schools are shown by school and grade: their names
    // never leave the server.
    for (Standing& standing : view.ranking.leaders) {
        standing.schoolName = shownSchoolName(standing.school, standing.schoolName);
        if (standing.school != view.viewerSchool)
            standing.studentName.clear();
    }
    if (view.viewer)
        view.viewer->schoolName = shownSchoolName(view.viewer->school, view.viewer->schoolName);
    return answer(pages::rankingHtml(view), kHtml);
}

QString RankingService::programTitle(int soft, QString& problem) {
    Result<QString> name = store_.softName(soft);
    if (!name) {
        problem = name.error().message;
        return {};
    }
    return name.value().trimmed().isEmpty() ? QStringLiteral("ソフト %1").arg(soft) : name.value();
}

Reply RankingService::recentResults(ParameterReader& parameters) {
    pages::RecentResultsView view;
    PlaceKey key;
    key.athome = parameters.place("athome");
    key.school = schoolNumber(parameters);
    key.student = student(parameters);
    key.soft = soft(parameters);
    key.level = level(parameters);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    view.athome = key.athome;
    view.level = key.level;
    QString problem;
    view.programTitle = programTitle(key.soft, problem);
    if (!problem.isEmpty())
        return failed(Error{problem});
    Result<std::optional<StudentInfo>> info = store_.student(key.school, key.student);
    if (!info)
        return failed(info.error());
    view.student = info.value();
    Result<PlaceRecord> place = store_.place(key);
    if (!place)
        return failed(place.error());
    view.totals = std::move(place.value().totals);
    view.days = std::move(place.value().days);
    return answer(pages::recentResultsHtml(view), kHtml);
}

Reply RankingService::personalPasses(ParameterReader& parameters) {
    const QString school = schoolNumber(parameters);
    const int viewer = student(parameters);
    const std::vector<int> programs = parameters.catalogueList("SSS");
    if (!parameters.ok())
        return refused(400, parameters.problem());
    pages::PersonalPassView view;
    Result<std::optional<StudentInfo>> info = store_.student(school, viewer);
    if (!info)
        return failed(info.error());
    view.student = info.value();
    if (view.student)
        view.student->schoolName = shownSchoolName(school, view.student->schoolName);
    Result<std::vector<LevelRecord>> records = store_.studentLevels(school, viewer);
    if (!records)
        return failed(records.error());

    std::set<int> listed;
    for (int program : programs) {
        if (!listed.insert(program).second)
            continue;
        // The levels the server knows of the program and those the student has played.
        std::map<int, pages::LevelProgress> levels;
        for (int n = 1; n <= programs_.levelCount(program); ++n)
            levels[n].level = n;
        for (const LevelRecord& record : records.value()) {
            if (record.soft != program)
                continue;
            pages::LevelProgress& progress = levels[record.level];
            progress.level = record.level;
            progress.points = record.points;
            progress.passed = record.passed;
            progress.passedDate = record.passedDate;
        }
        if (levels.empty())
            continue;
        pages::ProgramProgress section;
        QString problem;
        section.title = programTitle(program, problem);
        if (!problem.isEmpty())
            return failed(Error{problem});
        for (auto& [n, progress] : levels) {
            progress.clearPoints = programs_.level(program, n).clearPoints;
            section.levels.push_back(progress);
        }
        view.programs.push_back(std::move(section));
    }
    return answer(pages::personalPassHtml(view), kHtml);
}

Reply RankingService::passList(ParameterReader& parameters) {
    const QString school = schoolNumber(parameters);
    const int viewer = student(parameters);
    const std::vector<int> programs = parameters.catalogueList("SSS");
    if (!parameters.ok())
        return refused(400, parameters.problem());
    pages::PassListView view;
    view.viewerStudent = viewer;
    if (schools_) {
        view.schoolName = shownSchoolName(school, {});
    } else {
        Result<QString> name = store_.schoolName(school);
        if (!name)
            return failed(name.error());
        view.schoolName = name.value();
    }
    Result<std::vector<PassEntry>> passes = store_.schoolPasses(school, viewer, kLeaders);
    if (!passes)
        return failed(passes.error());

    std::set<int> listed;
    for (int program : programs) {
        if (!listed.insert(program).second)
            continue;
        pages::ProgramPasses section;
        // The passes come ordered by program, level and date.
        for (const PassEntry& entry : passes.value()) {
            if (entry.soft != program)
                continue;
            if (section.levels.empty() || section.levels.back().level != entry.level)
                section.levels.push_back({entry.level, entry.passers, {}});
            section.levels.back().students.push_back(entry);
        }
        if (section.levels.empty())
            continue;
        QString problem;
        section.title = programTitle(program, problem);
        if (!problem.isEmpty())
            return failed(Error{problem});
        view.programs.push_back(std::move(section));
    }
    return answer(pages::passListHtml(view), kHtml);
}

Reply RankingService::programInfo(ParameterReader& parameters) {
    const int program = soft(parameters);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    return answer(pages::programInfo(program, programs_), kText);
}

} // namespace kavoret::server
