#pragma once

#include "Store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

// The school page for a school's teachers: its students on one program with a
// column group per level, today's practice, a page per student with charts,
// and the table as CSV. Every stored text is escaped; the pages link only
// relative to themselves, so no token is ever written into them.
namespace kavoret::server::school {

// A student is marked when the server has not seen the student for this many days.
constexpr int kAwayDays = 14;
// The student page's charts cover this many server days up to today.
constexpr int kChartDays = 30;

// One level's figures of a student.
struct LevelCell {
    bool any = false;
    qint64 schoolPoints = 0;
    qint64 homePoints = 0;
    qint64 runs = 0;     // school and home together
    qint64 bestTime = 0; // the best valid time of both places, 0 for none
    QString passedDate;  // yyyy-MM-dd, empty when not passed
    QString lastSeen;    // yyyy-MM-dd HH:mm:ss, server time
};

struct StudentRow {
    int student = 0;
    QString name;
    int grade = 0;
    bool gradeKnown = false;
    QString gradeLabel;
    std::vector<LevelCell> levels; // one per SchoolView::levels entry
    QString lastSeen;              // the latest of the levels
    bool away = false;             // not seen for kAwayDays days
    qint64 todayRuns = 0;
    qint64 todayPoints = 0;
    bool today = false;
};

// What the page shows of one program.
struct SchoolView {
    QString schoolName;
    std::vector<SchoolProgram> programs;
    int soft = 0;
    QString programTitle;
    std::vector<int> levels;          // the levels shown, ascending
    std::vector<StudentRow> students; // by roster number
    QDateTime now;                    // server time
};

// Puts the store's table into rows: levels are those of the programs file
// (levelCount) and any other level the students have figures on; grades come
// from the birth years in the school year of now (starting in April).
SchoolView buildView(const QString& schoolName, std::vector<SchoolProgram> programs, int soft,
                     int levelCount, const SchoolTable& table, const QDateTime& now);

// The whole page, and the part of it the page fetches again every minute.
QString schoolPage(const SchoolView& view);
QString schoolFragment(const SchoolView& view);

// The table as CSV: UTF-8 with a byte-order mark, CR LF line ends, Japanese
// headings, every text cell made safe for spreadsheets.
QByteArray schoolCsv(const SchoolView& view);
// One CSV cell of text: a leading =, +, -, @, tab or carriage return gets a
// leading apostrophe, so a spreadsheet shows it as text; then in double quotes,
// its quotes doubled, when it holds a comma, a quote or a line break.
QString csvCell(const QString& text);

// The page of one student.
struct StudentView {
    QString schoolName;
    int soft = 0;
    QString programTitle;
    std::vector<int> levels;
    StudentRow row;              // the student's figures as in the table
    std::vector<SchoolDay> days; // oldest first
    QDate today;
};
QString studentPage(const StudentView& view);

// The page when the school has no figures yet, or the student is not known.
QString emptyPage(const QString& schoolName, const QString& message);

} // namespace kavoret::server::school
