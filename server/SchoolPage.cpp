#include "SchoolPage.h"

#include "Pages.h"
#include "SvgChart.h"
#include "frame/LevelStudentTable.h"
#include "roster/Roster.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace kavoret::server::school {

namespace {

// pages::escaped, without copying a text that holds nothing to escape (most
// of the thousands of cells of a large school).
QString escaped(const QString& text) {
    for (QChar c : text) {
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
            return pages::escaped(text);
    }
    return text;
}

// Appends text escaped in one pass: the runs without anything to escape in
// one piece each.
void appendEscaped(QString& out, QStringView text) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView entity;
        switch (text[i].unicode()) {
        case u'&':
            entity = u"&amp;";
            break;
        case u'<':
            entity = u"&lt;";
            break;
        case u'>':
            entity = u"&gt;";
            break;
        case u'"':
            entity = u"&quot;";
            break;
        case u'\'':
            entity = u"&#39;";
            break;
        default:
            continue;
        }
        out += text.mid(from, i - from);
        out += entity;
        from = i + 1;
    }
    out += text.mid(from);
}

// Appends a number without a text of its own for it.
void appendNumber(QString& out, qint64 number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out += QLatin1StringView(digits, end - digits);
}

// A run of this many seconds or more has no valid time.
constexpr qint64 kNoTime = 5000;
// The school year starts in April in Japan; the server knows no family's settings.
constexpr int kSchoolYearStartMonth = 4;
constexpr int kColumnsPerLevel = 6;
constexpr int kLeadingColumns = 3;

const char* const kLevelColours[] = {"#1d4f9e", "#d9534f", "#2e9e5b", "#e09400",
                                     "#8e44ad", "#138d9c", "#7a5c3e", "#c2185b"};

const QString kDash = QStringLiteral("—");

QString levelColour(std::size_t index) {
    return QLatin1String(kLevelColours[index % std::size(kLevelColours)]);
}

bool validTime(qint64 seconds) {
    return seconds > 0 && seconds < kNoTime;
}

// The date of a text starting yyyy-MM-dd; invalid for any other text.
// (QDate::fromString with a format is too slow for thousands of cells.)
QDate isoDate(const QString& text) {
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const QChar c = text[starts[p] + i];
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

QString nameText(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("（名前なし）") : escaped(trimmed);
}

// "5/3" for 2024-05-03; the text itself, escaped, when it is no date.
QString monthDay(const QString& text) {
    const QDate date = isoDate(text);
    return date.isValid() ? QString::number(date.month()) + u'/' + QString::number(date.day())
                          : escaped(text);
}

void appendMonthDay(QString& out, const QString& text) {
    const QDate date = isoDate(text);
    if (!date.isValid()) {
        appendEscaped(out, text);
        return;
    }
    appendNumber(out, date.month());
    out += u'/';
    appendNumber(out, date.day());
}

void appendSeen(QString& out, const QString& at, const QDate& today) {
    if (at.isEmpty()) {
        out += kDash;
        return;
    }
    if (isoDate(at) == today)
        out += QStringLiteral("今日 ");
    else {
        appendMonthDay(out, at);
        out += u' ';
    }
    // The clock from position 11, as much of it as there is.
    const qsizetype start = std::min<qsizetype>(11, at.size());
    appendEscaped(out, QStringView(at).mid(start, std::min<qsizetype>(5, at.size() - start)));
}

void appendName(QString& out, const QString& name) {
    const QStringView trimmed = QStringView(name).trimmed();
    if (trimmed.isEmpty())
        out += QStringLiteral("（名前なし）");
    else
        appendEscaped(out, trimmed);
}

// "今日 10:11" or "5/3 10:11" for a server time.
QString seenText(const QString& at, const QDate& today) {
    if (at.isEmpty())
        return kDash;
    const QDate date = isoDate(at);
    const QString clock = escaped(at.mid(11, 5));
    if (date == today)
        return QStringLiteral("今日 ") + clock;
    return monthDay(at) + u' ' + clock;
}

QString headTags(const QString& title) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<meta name=\"referrer\" content=\"no-referrer\">"
               "<meta name=\"robots\" content=\"noindex, nofollow\">"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
               "style-src 'self'; script-src 'self'; img-src 'self' data:; connect-src 'self'; "
               "base-uri 'none'; form-action 'self'\">"
               "<title>%1</title><link rel=\"stylesheet\" href=\"school.css\"></head>\n")
        .arg(title);
}

QString header(const QString& title, const QString& subtitle) {
    return QStringLiteral("<header><h1>%1</h1><p>%2</p></header>\n").arg(title, subtitle);
}

QString schoolTitle(const QString& schoolName) {
    const QString name = schoolName.trimmed();
    return name.isEmpty() ? QStringLiteral("塾の成績一覧")
                          : escaped(name) + QStringLiteral(" 成績一覧");
}

QString softQuery(int soft) {
    return QStringLiteral("soft=%1").arg(soft);
}

void appendToday(QString& html, const SchoolView& view) {
    std::vector<const StudentRow*> practised;
    qint64 runs = 0;
    qint64 points = 0;
    for (const StudentRow& row : view.students) {
        if (!row.today)
            continue;
        practised.push_back(&row);
        runs += row.todayRuns;
        points += row.todayPoints;
    }
    std::stable_sort(
        practised.begin(), practised.end(),
        [](const StudentRow* a, const StudentRow* b) { return a->todayPoints > b->todayPoints; });
    const QDate today = view.now.date();
    html += QStringLiteral("<section class=\"today\"><h2>今日（");
    appendNumber(html, today.month());
    html += u'/';
    appendNumber(html, today.day());
    html += QStringLiteral("）</h2>\n<div class=\"cards\"><div class=\"card\">"
                           "<b id=\"today-students\">");
    appendNumber(html, static_cast<qint64>(practised.size()));
    html += QStringLiteral("</b><span>練習した人</span></div><div class=\"card\">"
                           "<b id=\"today-runs\">");
    appendNumber(html, runs);
    html += QStringLiteral("</b><span>回数</span></div><div class=\"card\">"
                           "<b id=\"today-points\">");
    appendNumber(html, points);
    html += QStringLiteral("</b><span>ポイント</span></div></div>\n");
    if (practised.empty()) {
        html += QStringLiteral("<p class=\"empty\">今日はまだだれも練習していません。</p>"
                               "</section>\n");
        return;
    }
    html += QStringLiteral("<ul class=\"practised\">");
    for (const StudentRow* row : practised) {
        html += QStringLiteral("<li><a href=\"student?soft=");
        appendNumber(html, view.soft);
        html += QStringLiteral("&amp;no=");
        appendNumber(html, row->student);
        html += QStringLiteral("\">");
        appendName(html, row->name);
        html += QStringLiteral("</a><small>");
        appendNumber(html, row->todayRuns);
        html += QStringLiteral("回 ");
        appendNumber(html, row->todayPoints);
        html += QStringLiteral("pt</small></li>");
    }
    html += QStringLiteral("</ul></section>\n");
}

void appendTable(QString& html, const SchoolView& view) {
    const QDate today = view.now.date();
    // The grades present, for the filter.
    std::map<int, QString> grades;
    bool unknownGrade = false;
    for (const StudentRow& row : view.students) {
        if (row.gradeKnown)
            grades.emplace(row.grade, row.gradeLabel);
        else
            unknownGrade = true;
    }
    html += QStringLiteral("<section class=\"list\"><div class=\"filters\"><label>学年 "
                           "<select id=\"grade\"><option value=\"\">すべて</option>");
    for (const auto& [grade, label] : grades)
        html += QStringLiteral("<option value=\"%1\">%2</option>")
                    .arg(QString::number(grade), escaped(label));
    if (unknownGrade)
        html += QStringLiteral("<option value=\"?\">不明</option>");
    html += QStringLiteral("</select></label><span id=\"shown\">%1人</span></div>\n")
                .arg(view.students.size());

    html +=
        QStringLiteral("<div class=\"scroll\"><table id=\"students\" class=\"students\">"
                       "<thead><tr><th rowspan=\"2\" class=\"sort n\" data-col=\"0\">番号</th>"
                       "<th rowspan=\"2\" class=\"sort name\" data-col=\"1\" data-text=\"1\">名前"
                       "</th><th rowspan=\"2\" class=\"sort\" data-col=\"2\">学年</th>");
    for (std::size_t i = 0; i < view.levels.size(); ++i)
        html += QStringLiteral("<th colspan=\"%1\" class=\"lv lv%2\">レベル%3</th>")
                    .arg(QString::number(kColumnsPerLevel), QString::number(i % 8),
                         QString::number(view.levels[i]));
    html += QStringLiteral("</tr><tr>");
    static const char* const kHeads[kColumnsPerLevel] = {"塾pt",   "家pt", "回数",
                                                         "ベスト", "合格", "最終"};
    for (std::size_t i = 0; i < view.levels.size(); ++i) {
        for (int k = 0; k < kColumnsPerLevel; ++k) {
            const int column = kLeadingColumns + static_cast<int>(i) * kColumnsPerLevel + k;
            html += QStringLiteral("<th class=\"sort%1%2\" data-col=\"%3\">%4</th>")
                        .arg(k < 4 ? QStringLiteral(" n") : QString(),
                             k == 0 ? QStringLiteral(" first") : QString(), QString::number(column),
                             QString::fromUtf8(kHeads[k]));
        }
    }
    html += QStringLiteral("</tr></thead><tbody>\n");

    for (const StudentRow& row : view.students) {
        html += QStringLiteral("<tr data-grade=\"");
        if (row.gradeKnown)
            appendNumber(html, row.grade);
        else
            html += u'?';
        html += row.away ? QStringLiteral("\" class=\"away\"><td>") : QStringLiteral("\"><td>");
        appendNumber(html, row.student);
        html += QStringLiteral("</td><td class=\"name\"><a href=\"student?soft=");
        appendNumber(html, view.soft);
        html += QStringLiteral("&amp;no=");
        appendNumber(html, row.student);
        html += QStringLiteral("\">");
        appendName(html, row.name);
        html += QStringLiteral("</a>");
        if (row.away) {
            html += QStringLiteral("<span class=\"mark\">");
            appendNumber(html, kAwayDays);
            html += QStringLiteral("日以上</span>");
        }
        html += QStringLiteral("</td><td data-v=\"");
        appendNumber(html, row.gradeKnown ? row.grade : -99);
        html += QStringLiteral("\">");
        if (row.gradeKnown)
            appendEscaped(html, row.gradeLabel);
        else
            html += kDash;
        html += QStringLiteral("</td>");
        // Figures are right-aligned and empty cells show a dash by the style
        // sheet, so a row of 2000 carries only what differs.
        for (const LevelCell& cell : row.levels) {
            if (!cell.any) {
                html += QStringLiteral("<td></td><td></td><td></td><td></td><td></td><td></td>");
                continue;
            }
            html += QStringLiteral("<td>");
            appendNumber(html, cell.schoolPoints);
            html += QStringLiteral("</td><td>");
            appendNumber(html, cell.homePoints);
            html += QStringLiteral("</td><td>");
            appendNumber(html, cell.runs);
            html += QStringLiteral("</td><td>");
            if (validTime(cell.bestTime))
                appendNumber(html, cell.bestTime);
            if (cell.passedDate.isEmpty()) {
                html += QStringLiteral("</td><td></td>");
            } else {
                html += QStringLiteral("</td><td class=\"ok\" data-v=\"");
                appendEscaped(html, cell.passedDate);
                html += QStringLiteral("\">合格 ");
                appendMonthDay(html, cell.passedDate);
                html += QStringLiteral("</td>");
            }
            if (cell.lastSeen.isEmpty()) {
                html += QStringLiteral("<td></td>");
            } else {
                html += QStringLiteral("<td data-v=\"");
                appendEscaped(html, cell.lastSeen);
                html += QStringLiteral("\">");
                appendSeen(html, cell.lastSeen, today);
                html += QStringLiteral("</td>");
            }
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody></table></div>\n</section>\n");
}

void appendNotes(QString& html, const SchoolView& view) {
    html +=
        QStringLiteral("<p class=\"note\">一度も記録を送っていない生徒は表に出ません。"
                       "<span class=\"mark\">%1日以上</span> は%1日以上記録が届いていない生徒です。"
                       "時刻はサーバーの時計です。"
                       "<span class=\"stamp\">更新 %2</span></p>\n")
            .arg(QString::number(kAwayDays), view.now.toString(QStringLiteral("M/d HH:mm:ss")));
}

} // namespace

SchoolView buildView(const QString& schoolName, std::vector<SchoolProgram> programs, int soft,
                     int levelCount, const SchoolTable& table, const QDateTime& now) {
    SchoolView view;
    view.schoolName = schoolName;
    view.programs = std::move(programs);
    view.soft = soft;
    view.now = now;
    for (const SchoolProgram& program : view.programs) {
        if (program.soft == soft)
            view.programTitle = program.title;
    }
    if (view.programTitle.trimmed().isEmpty())
        view.programTitle = QStringLiteral("ソフト %1").arg(soft);

    std::set<int> levels;
    for (int level = 1; level <= levelCount; ++level)
        levels.insert(level);
    for (const SchoolLevel& level : table.levels)
        levels.insert(level.level);
    view.levels.assign(levels.begin(), levels.end());
    std::map<int, std::size_t> levelIndex;
    for (std::size_t i = 0; i < view.levels.size(); ++i)
        levelIndex[view.levels[i]] = i;

    // Rows by roster number; a student index of the rows for the figures.
    std::vector<SchoolStudent> students = table.students;
    std::sort(students.begin(), students.end(),
              [](const SchoolStudent& a, const SchoolStudent& b) { return a.student < b.student; });
    std::vector<int> rowOf(kStudentSlots, -1);
    const QDate today = now.date();
    const int schoolYear = roster::schoolYearFor(today, kSchoolYearStartMonth);
    view.students.reserve(students.size());
    for (const SchoolStudent& student : students) {
        if (!isRosterNumber(student.student) ||
            rowOf[static_cast<std::size_t>(student.student)] >= 0)
            continue;
        StudentRow row;
        row.student = student.student;
        row.name = student.name;
        row.gradeKnown = student.birthYear > 0;
        if (row.gradeKnown) {
            row.grade = roster::gradeOf(schoolYear, student.birthYear);
            row.gradeLabel = roster::halfWidthGradeLabel(row.grade);
        }
        row.levels.resize(view.levels.size());
        rowOf[static_cast<std::size_t>(student.student)] = static_cast<int>(view.students.size());
        view.students.push_back(std::move(row));
    }
    for (const SchoolLevel& level : table.levels) {
        if (!isRosterNumber(level.student))
            continue;
        const int rowIndex = rowOf[static_cast<std::size_t>(level.student)];
        const auto index = levelIndex.find(level.level);
        if (rowIndex < 0 || index == levelIndex.end())
            continue;
        StudentRow& row = view.students[static_cast<std::size_t>(rowIndex)];
        LevelCell& cell = row.levels[index->second];
        cell.any = true;
        cell.schoolPoints = level.schoolPoints;
        cell.homePoints = level.homePoints;
        cell.runs = level.runs;
        cell.bestTime = validTime(level.bestTime) ? level.bestTime : 0;
        cell.passedDate = level.passedDate;
        cell.lastSeen = level.lastSeen;
        row.lastSeen = std::max(row.lastSeen, level.lastSeen);
        if (level.today) {
            row.today = true;
            row.todayRuns += level.todayRuns;
            row.todayPoints += level.todayPoints;
        }
    }
    for (StudentRow& row : view.students) {
        const QDate seen = isoDate(row.lastSeen);
        row.away = seen.isValid() && seen.daysTo(today) >= kAwayDays;
    }
    return view;
}

namespace {

// Room for the whole fragment, so it is written into one buffer without
// growing it: about what a row with all its levels takes.
qsizetype fragmentSize(const SchoolView& view) {
    return 8192 + static_cast<qsizetype>(view.students.size()) *
                      (260 + 150 * static_cast<qsizetype>(view.levels.size()));
}

void appendFragment(QString& html, const SchoolView& view) {
    appendToday(html, view);
    appendTable(html, view);
    appendNotes(html, view);
}

} // namespace

QString schoolFragment(const SchoolView& view) {
    QString html;
    html.reserve(fragmentSize(view));
    appendFragment(html, view);
    return html;
}

QString schoolPage(const SchoolView& view) {
    QString html;
    html.reserve(16 * 1024 + fragmentSize(view));
    html += headTags(schoolTitle(view.schoolName));
    html += QStringLiteral("<body class=\"table-page\">");
    html += header(schoolTitle(view.schoolName),
                   QStringLiteral("先生用ページ　") + escaped(view.programTitle.trimmed()));
    if (view.programs.size() > 1) {
        html += QStringLiteral("<nav class=\"programs\">");
        for (const SchoolProgram& program : view.programs) {
            const QString title = program.title.trimmed().isEmpty()
                                      ? QStringLiteral("ソフト %1").arg(program.soft)
                                      : escaped(program.title.trimmed());
            html +=
                QStringLiteral("<a href=\"./?%1\"%2>%3</a>")
                    .arg(softQuery(program.soft),
                         program.soft == view.soft ? QStringLiteral(" class=\"on\"") : QString(),
                         title);
        }
        html += QStringLiteral("</nav>\n");
    }
    html += QStringLiteral("<div class=\"actions\"><a class=\"button\" href=\"csv?%1\" "
                           "download=\"seiseki-%2.csv\">CSVダウンロード</a>"
                           "<button type=\"button\" id=\"print\">印刷</button></div>\n")
                .arg(softQuery(view.soft), QString::number(view.soft));
    html += QStringLiteral("<main id=\"live\" data-src=\"table?%1\" data-soft=\"%2\">")
                .arg(softQuery(view.soft), QString::number(view.soft));
    appendFragment(html, view);
    html += QStringLiteral("</main>\n<script src=\"school.js\"></script></body></html>\n");
    return html;
}

QString csvCell(const QString& text) {
    QString cell = text;
    if (!cell.isEmpty() && (cell[0] == u'=' || cell[0] == u'+' || cell[0] == u'-' ||
                            cell[0] == u'@' || cell[0] == u'\t' || cell[0] == u'\r'))
        cell.prepend(u'\'');
    bool quote = false;
    for (QChar c : cell)
        quote = quote || c == u',' || c == u'"' || c == u'\n' || c == u'\r' || c == u'\u2028' ||
                c == u'\u2029' || c == u'\u0085' || c == u'\v' || c == u'\f';
    if (!quote)
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

QByteArray schoolCsv(const SchoolView& view) {
    const QString lineEnd = QStringLiteral("\r\n");
    QStringList head{QStringLiteral("番号"), QStringLiteral("名前"), QStringLiteral("学年")};
    for (int level : view.levels) {
        const QString prefix = QStringLiteral("レベル%1 ").arg(level);
        for (const char* name :
             {"塾ポイント", "家ポイント", "回数", "ベストタイム(秒)", "合格日", "最終記録"})
            head << prefix + QString::fromUtf8(name);
    }
    QString csv = head.join(u',') + lineEnd;
    for (const StudentRow& row : view.students) {
        QStringList cells{QString::number(row.student), csvCell(row.name.trimmed()),
                          row.gradeKnown ? csvCell(row.gradeLabel) : QString()};
        for (const LevelCell& cell : row.levels) {
            if (!cell.any) {
                for (int k = 0; k < kColumnsPerLevel; ++k)
                    cells << QString();
                continue;
            }
            cells << QString::number(cell.schoolPoints) << QString::number(cell.homePoints)
                  << QString::number(cell.runs)
                  << (validTime(cell.bestTime) ? QString::number(cell.bestTime) : QString())
                  << csvCell(cell.passedDate) << csvCell(cell.lastSeen);
        }
        csv += cells.join(u',') + lineEnd;
    }
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

QString emptyPage(const QString& schoolName, const QString& message) {
    return headTags(schoolTitle(schoolName)) + QStringLiteral("<body>") +
           header(schoolTitle(schoolName), QStringLiteral("先生用ページ")) +
           QStringLiteral("<main><p class=\"empty\">%1</p></main></body></html>\n")
               .arg(escaped(message));
}

QString studentPage(const StudentView& view) {
    const StudentRow& row = view.row;
    const QString title = nameText(row.name) + QStringLiteral("さん");
    QString html = headTags(title + QStringLiteral(" — ") + schoolTitle(view.schoolName));
    html += QStringLiteral("<body class=\"student-page\">");
    html += header(title, QStringLiteral("%1　%2　番号 %3")
                              .arg(escaped(view.programTitle.trimmed()),
                                   row.gradeKnown ? escaped(row.gradeLabel) : kDash,
                                   QString::number(row.student)));
    html += QStringLiteral("<div class=\"actions\"><a class=\"button\" href=\"./?soft=%1\">← 一覧へ"
                           "</a><button type=\"button\" id=\"print\">印刷</button></div>\n<main>")
                .arg(view.soft);

    // A card per level.
    html += QStringLiteral("<div class=\"levels\">");
    for (std::size_t i = 0; i < view.levels.size() && i < row.levels.size(); ++i) {
        const LevelCell& cell = row.levels[i];
        html +=
            QStringLiteral("<div class=\"level lv%1%2\"><b>レベル%3</b>%4<dl>"
                           "<dt>塾</dt><dd>%5pt</dd><dt>家</dt><dd>%6pt</dd>"
                           "<dt>回数</dt><dd>%7回</dd><dt>ベスト</dt><dd>%8</dd>"
                           "<dt>最終</dt><dd>%9</dd></dl></div>")
                .arg(QString::number(i % 8),
                     cell.passedDate.isEmpty() ? QString() : QStringLiteral(" ok"),
                     QString::number(view.levels[i]),
                     cell.passedDate.isEmpty()
                         ? QString()
                         : QStringLiteral("<span class=\"badge\">合格 %1</span>")
                               .arg(monthDay(cell.passedDate)),
                     QString::number(cell.schoolPoints), QString::number(cell.homePoints),
                     QString::number(cell.runs),
                     validTime(cell.bestTime) ? QStringLiteral("%1秒").arg(cell.bestTime) : kDash,
                     seenText(cell.lastSeen, view.today));
    }
    html += QStringLiteral("</div>\n");

    // The charts: each level's points (school and home) and best time at the
    // end of each of the last kChartDays days, carried over days without uploads.
    const QDate first = view.today.addDays(-(kChartDays - 1));
    std::vector<QString> labels;
    for (int d = 0; d < kChartDays; ++d) {
        const QDate date = first.addDays(d);
        labels.push_back(QStringLiteral("%1/%2").arg(date.month()).arg(date.day()));
    }
    svg::LineChart points{QStringLiteral("ポイントの推移"), labels, {}, 560, 230};
    svg::LineChart times{QStringLiteral("ベストタイムの推移"), labels, {}, 560, 230};
    for (std::size_t i = 0; i < view.levels.size(); ++i) {
        const int level = view.levels[i];
        // The latest totals of each place so far, as the days go by.
        std::optional<qint64> placePoints[2];
        std::optional<qint64> placeBest[2];
        svg::Series pointSeries{QStringLiteral("レベル%1").arg(level), levelColour(i), {}};
        svg::Series timeSeries{pointSeries.name, pointSeries.colour, {}};
        std::size_t next = 0;
        bool anyPoints = false;
        bool anyTime = false;
        for (int d = -1; d < kChartDays; ++d) {
            // d = -1 takes in every day before the chart's first.
            const QString until =
                first.addDays(std::max(d, 0)).toString(QStringLiteral("yyyy-MM-dd"));
            for (; next < view.days.size(); ++next) {
                const SchoolDay& day = view.days[next];
                if (d < 0 ? day.day >= until : day.day > until)
                    break;
                if (day.level != level)
                    continue;
                const int place = day.athome == 1 ? 1 : 0;
                placePoints[place] = day.points;
                if (validTime(day.bestTime))
                    placeBest[place] = day.bestTime;
            }
            if (d < 0)
                continue;
            if (placePoints[0] || placePoints[1]) {
                pointSeries.values.push_back(
                    static_cast<double>(placePoints[0].value_or(0) + placePoints[1].value_or(0)));
                anyPoints = true;
            } else {
                pointSeries.values.push_back(std::nullopt);
            }
            std::optional<qint64> best;
            for (const std::optional<qint64>& b : placeBest) {
                if (b && (!best || *b < *best))
                    best = b;
            }
            if (best)
                anyTime = true;
            timeSeries.values.push_back(best ? std::optional<double>(static_cast<double>(*best))
                                             : std::nullopt);
        }
        if (anyPoints)
            points.series.push_back(std::move(pointSeries));
        if (anyTime)
            times.series.push_back(std::move(timeSeries));
    }
    html +=
        QStringLiteral("<h2>ポイントの推移（塾と家の合計、%1日間）</h2>\n<div class=\"chart-box\" "
                       "id=\"points-chart\">")
            .arg(kChartDays) +
        svg::lineChart(points) + QStringLiteral("</div>\n");
    html += QStringLiteral("<h2>ベストタイムの推移（秒）</h2>\n<div class=\"chart-box\" "
                           "id=\"time-chart\">") +
            svg::lineChart(times) + QStringLiteral("</div>\n");

    // The recent days, newest first.
    html += QStringLiteral("<h2>最近の記録</h2>\n");
    QString rows;
    int shown = 0;
    for (auto day = view.days.rbegin(); day != view.days.rend() && shown < 60; ++day) {
        if (day->dayRuns <= 0 && day->dayPoints <= 0)
            continue;
        ++shown;
        rows +=
            QStringLiteral("<tr><td>%1</td><td>レベル%2</td><td>%3</td><td class=\"n\">%4</td>"
                           "<td class=\"n\">%5</td><td class=\"n\">%6</td></tr>\n")
                .arg(monthDay(day->day), QString::number(day->level),
                     day->athome == 1 ? QStringLiteral("家") : QStringLiteral("塾"),
                     QString::number(day->dayRuns), QString::number(day->dayPoints),
                     validTime(day->bestTime) ? QStringLiteral("%1秒").arg(day->bestTime) : kDash);
    }
    if (rows.isEmpty())
        html += QStringLiteral("<p class=\"empty\">記録された日はまだありません。</p>");
    else
        html += QStringLiteral("<table class=\"days\"><thead><tr><th>日付</th><th>レベル</th>"
                               "<th>場所</th><th class=\"n\">回数</th><th class=\"n\">ポイント</th>"
                               "<th class=\"n\">ベスト</th></tr></thead><tbody>\n") +
                rows + QStringLiteral("</tbody></table>");
    html +=
        QStringLiteral("<p class=\"note\">日付と時刻はサーバーの時計です。ベストはその日の終わりの"
                       "自己ベストです。</p></main>\n<script src=\"school.js\"></script>"
                       "</body></html>\n");
    return html;
}

} // namespace kavoret::server::school
