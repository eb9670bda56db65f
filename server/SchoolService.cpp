#include "SchoolService.h"

#include "Query.h"
#include "SchoolAssets.h"
#include "SchoolPage.h"
#include "frame/LevelStudentTable.h"

namespace kavoret::server {

namespace {

constexpr int kMaxCatalogueNumber = 999999;

const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kText = "text/plain; charset=utf-8";

Reply html(const QString& body) {
    return Reply{200, kHtml, body.toUtf8(), {}};
}

Reply refused(int status, const QString& problem) {
    const QByteArray reason = status == 404 ? "404 Not Found\n" : "400 Bad Request\n";
    return Reply{status, kText, reason, problem};
}

Reply failed(const Error& error) {
    return Reply{500, kText, QByteArrayLiteral("500 Internal Server Error\n"), error.message};
}

Reply asset(const char* bytes, const QByteArray& type) {
    return Reply{200, type, QByteArray(bytes), {}};
}

// The program asked for: "soft" when given, else the school's first program.
std::optional<int> chosenProgram(const Query& query, const std::vector<SchoolProgram>& programs,
                                 QString& problem) {
    const std::optional<QString> value = query.value(QStringLiteral("soft"));
    if (!value)
        return programs.empty() ? std::nullopt : std::optional<int>(programs.front().soft);
    bool ok = false;
    const int soft = value->toInt(&ok);
    if (!ok || soft < 0 || soft > kMaxCatalogueNumber || !isDecimalNumber(*value)) {
        problem = QStringLiteral("soft: not a catalogue number");
        return std::nullopt;
    }
    return soft;
}

} // namespace

SchoolService::SchoolService(SchoolStore& store, const Programs& programs, Now now)
    : store_(store), programs_(programs), now_(std::move(now)) {}

Reply SchoolService::handle(const QString& school, const QString& schoolName,
                            const QByteArray& page, const QByteArray& rawQuery) {
    if (page.isEmpty() || page == "table" || page == "csv")
        return table(school, schoolName, QString::fromLatin1(page), rawQuery);
    if (page == "student")
        return student(school, schoolName, rawQuery);
    if (page == "school.css")
        return asset(assets::kSchoolCss, "text/css; charset=utf-8");
    if (page == "school.js")
        return asset(assets::kSchoolJs, "text/javascript; charset=utf-8");
    return refused(404, QStringLiteral("no such page"));
}

Reply SchoolService::table(const QString& school, const QString& schoolName, const QString& page,
                           const QByteArray& rawQuery) {
    Result<Query> query = Query::parse(rawQuery);
    if (!query)
        return refused(400, query.error().message);
    Result<std::vector<SchoolProgram>> programs = store_.schoolPrograms(school);
    if (!programs)
        return failed(programs.error());
    QString problem;
    const std::optional<int> soft = chosenProgram(query.value(), programs.value(), problem);
    if (!problem.isEmpty())
        return refused(400, problem);
    const QDateTime now = now_();
    if (!soft) {
        if (page == QStringLiteral("csv"))
            return Reply{200, "text/csv; charset=utf-8", school::schoolCsv({}), {}};
        return html(page.isEmpty()
                        ? school::emptyPage(schoolName, QStringLiteral("まだどの生徒の記録も"
                                                                       "届いていません。"))
                        : QString());
    }
    Result<SchoolTable> table = store_.schoolTable(
        school, *soft, now.date().toString(QStringLiteral("yyyy-MM-dd")), std::nullopt);
    if (!table)
        return failed(table.error());
    const school::SchoolView view =
        school::buildView(schoolName, std::move(programs).value(), *soft,
                          programs_.levelCount(*soft), table.value(), now);
    if (page == QStringLiteral("csv"))
        return Reply{200, "text/csv; charset=utf-8", school::schoolCsv(view), {}};
    if (page == QStringLiteral("table"))
        return html(school::schoolFragment(view));
    return html(school::schoolPage(view));
}

Reply SchoolService::student(const QString& school, const QString& schoolName,
                             const QByteArray& rawQuery) {
    Result<Query> query = Query::parse(rawQuery);
    if (!query)
        return refused(400, query.error().message);
    ParameterReader parameters(query.value());
    const int soft = parameters.wholeInt("soft", 0, kMaxCatalogueNumber);
    const int number = parameters.wholeInt("no", 0, kMaxStudent);
    if (!parameters.ok())
        return refused(400, parameters.problem());
    Result<std::vector<SchoolProgram>> programs = store_.schoolPrograms(school);
    if (!programs)
        return failed(programs.error());
    const QDateTime now = now_();
    // The student's row as the table shows it.
    Result<SchoolTable> own =
        store_.schoolTable(school, soft, now.date().toString(QStringLiteral("yyyy-MM-dd")), number);
    if (!own)
        return failed(own.error());
    if (own.value().students.empty())
        return Reply{
            404, kHtml,
            school::emptyPage(schoolName, QStringLiteral("この生徒の記録はありません。")).toUtf8(),
            QStringLiteral("no such student")};
    const school::SchoolView view = school::buildView(schoolName, std::move(programs).value(), soft,
                                                      programs_.levelCount(soft), own.value(), now);
    Result<std::vector<SchoolDay>> days = store_.studentDays(school, number, soft);
    if (!days)
        return failed(days.error());
    school::StudentView student;
    student.schoolName = schoolName;
    student.soft = soft;
    student.programTitle = view.programTitle;
    student.levels = view.levels;
    student.row = view.students.front();
    student.days = std::move(days).value();
    student.today = now.date();
    return html(school::studentPage(student));
}

} // namespace kavoret::server
