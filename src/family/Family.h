#pragma once

#include "frame/Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kavoret::family {

// The family's program folder (beside the shared files in the root) and the
// program menu the name selection starts, relative to the root.
inline const QString kProgramFolderName = QStringLiteral("kavoret");
inline const QString kProgramName = QStringLiteral("kavoret");
inline const QString kMenuFolderName = QStringLiteral("起動");
inline const QString kMenuName = QStringLiteral("プログラムメニューc.exe");
inline const QString kRosterName = QStringLiteral("新名簿.txt");

// Where the installed program comes from: the folder holding the program and
// its modules, the program menu, and the data a new family starts with (its
// sound folder and the program folder's criteria table and local pages).
struct Sources {
    QString programFolder;
    QString menuProgram;
    QString templateFolder;
};

struct CreateOptions {
    QString root;
    QString schoolNumber; // digits
    QString schoolName;
    bool home = false;
};

// Lays out a new family at options.root: path file, shared settings, home-use
// switch, an empty roster whose first line is a withdrawn sample entry showing
// the format, the sound folder, the program folder with the criteria table,
// the local pages, the program and its modules, the program menu and the
// family's own key of the unlock passwords. Every
// text file is code page 932 with CR LF. Refuses, changing nothing, when any
// of these is already there or an option is unusable. Returns the files made.
Result<QStringList> createFamily(const CreateOptions& options, const Sources& sources);

// The file names of the program's modules, which sit beside it.
QStringList moduleNames();

// What update did to one file of the program.
struct Replaced {
    QString path;
    bool changed = false; // false: the family's copy was already the same
};

// Replaces the program, its modules and the program menu of the family at
// root with those of sources, each file atomically (a new file renamed over
// the old one, so a program still running keeps its own). Touches nothing
// else (results, logs, unlocks, roster, settings, the password key). Stops at
// the first file it cannot replace; files replaced before stay
// replaced, each of them whole.
Result<QList<Replaced>> updateFamily(const QString& root, const Sources& sources);

// A problem found by check: the file, the line (0: the file as a whole) and
// what is wrong, in words for a teacher.
struct Problem {
    QString file;
    int line = 0;
    QString text;
};

// Reads every file of the family at root as the program does and lists each
// problem. installedBuildId, when not empty, is the build of the installed
// program: a family whose program is of another build gets a note (not a
// problem) that update would replace it.
struct CheckReport {
    QList<Problem> problems;
    QStringList notes;
};
CheckReport checkFamily(const QString& root, const QDate& today,
                        const QString& installedBuildId = {});

// Names the family at root in configFile (one line: the root's absolute
// path), the file the kavoret launcher reads. The family must be there.
Status useFamily(const QString& root, const QString& configFile);

// The root's absolute path without a trailing separator.
QString absoluteRoot(const QString& root);

} // namespace kavoret::family
