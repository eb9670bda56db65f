#pragma once

#include "frame/Result.h"
#include "frame/SharedState.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kavoret {
class PageReader;
}

namespace kavoret::tools {

// What kavoret-export is asked for.
struct ExportOptions {
    QString programFolder; // the program's folder; ../パスデータ.txt beside it names the root
    std::optional<QDate> from; // runs on this day and later
    std::optional<QDate> to;   // runs on this day and earlier
    std::optional<int> student;
    bool help = false; // --help: print the usage, nothing else
};

// The command line after the program's name:
//   PROGRAM_FOLDER [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--student N], or --help.
// An error says what is wrong with it: an unknown option, a value missing or
// malformed, --from after --to, a roster number outside 1..9999.
Result<ExportOptions> parseExportArguments(const QStringList& arguments);

// One field of a CSV row: in double quotes, its quotes doubled, when it holds
// a comma, a quote or a line-breaking character (RFC 4180); else as it is.
QString csvField(const QString& text);

// A text cell (a name, a grade) that a spreadsheet must show as text: one
// starting with "=", "+", "-", "@", a tab, a carriage return or NUL, which Excel
// and LibreOffice Calc would read as a formula, gets an apostrophe in front
// (their mark for "this cell is text", the escaping OWASP ASVS 1.2.10 asks
// for) and goes in quotes; any other as csvField.
QString csvTextField(const QString& text);

// How a run ended: "ok" for a valid time (0 to 4999 seconds), "timeout" when
// it reached the time limit (99999), "failed" for any other time (negative
// ones too).
QString runOutcome(int seconds);

// The header row of the export, without its line end.
QString exportHeader();

// The reference times the run points were computed with, and where they came from.
struct ReferenceTimes {
    ServerLevelState server;
    bool fromServer = false;
    QString note; // one line for the standard error output
};

// The reference times as the program gets them at login: from the program
// information of the family's ranking server (rootFolder &
// "ランキングサーバー.txt" names it) when it answers, else the program's
// default. A malformed server file is an error naming it.
Result<ReferenceTimes> readReferenceTimes(const QString& rootFolder, PageReader& reader);

struct Exported {
    QByteArray csv;
    QString referenceNote; // which reference times the points used
};

// Reads the family as the program finds it, without writing anything: the
// path file ../パスデータ.txt beside the program folder names the root, whose
// shared settings give the school year's first month and whose roster the
// names and grades (of today's school year); the data folder under the root
// named like the program folder holds the criteria and the results file (so a
// root on a shared folder is followed). Every run the program keeps (a torn
// last record and records without a student or level are skipped), in file
// order, becomes one row, filtered by the options, with the points the
// program's counters add for it (the run points against the reference times,
// times the level's rate) and the points the board's run lists show. The CSV is
// UTF-8 with a byte-order mark and CR LF line ends. A missing results file is
// no runs yet. Any other problem gives an error naming the file or folder and
// the problem.
Result<Exported> exportResults(const ExportOptions& options, const QDate& today,
                               PageReader& reader);

} // namespace kavoret::tools
