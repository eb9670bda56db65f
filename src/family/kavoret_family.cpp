// kavoret-family: makes, updates, checks and chooses the family of a school.
//
//   kavoret-family create ROOT --school-number N --school-name NAME [--home] [--default]
//   kavoret-family update ROOT
//   kavoret-family check ROOT
//   kavoret-family use ROOT
//
// The installed program comes from the folders the build was installed to,
// found from this tool's own place.
#include "family/Family.h"
#include "platform/BuildId.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>

namespace {

constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

void printUsage() {
    std::fputs("usage: kavoret-family create ROOT --school-number N --school-name NAME [--home] "
               "[--default]\n"
               "       kavoret-family update ROOT\n"
               "       kavoret-family check ROOT\n"
               "       kavoret-family use ROOT\n"
               "  create  lay out a new family at ROOT with the installed program\n"
               "          --home     for use at home (the program shows 家庭用)\n"
               "          --default  also make it this computer's family (as 'use' does)\n"
               "  update  replace the family's program and modules with the installed ones\n"
               "  check   read every file of the family as the program does; list the problems\n"
               "  use     make ROOT this computer's family (writes " KAVORET_FAMILY_CONFIG ")\n"
               "See kavoret-family(1).\n",
               stderr);
}

int fail(const QString& message) {
    print(stderr, QStringLiteral("kavoret-family: ") + message);
    return kExitProblem;
}

int usage(const QString& message) {
    print(stderr, QStringLiteral("kavoret-family: ") + message);
    printUsage();
    return kExitUsage;
}

// The installed program, its modules, the menu and the template, relative to
// this tool (bin/ beside lib/kavoret/ and share/kavoret/family/).
kavoret::family::Sources installedSources() {
    const QDir prefix(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    kavoret::family::Sources sources;
    sources.programFolder = QDir::cleanPath(prefix.filePath(QStringLiteral(KAVORET_PKGLIBDIR)));
    sources.menuProgram = sources.programFolder + QStringLiteral("/kavoret-menu");
    sources.templateFolder = QDir::cleanPath(prefix.filePath(QStringLiteral(KAVORET_TEMPLATEDIR)));
    return sources;
}

int create(QStringList arguments) {
    kavoret::family::CreateOptions options;
    bool makeDefault = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--home")) {
            options.home = true;
        } else if (argument == QStringLiteral("--default")) {
            makeDefault = true;
        } else if (argument == QStringLiteral("--school-number") ||
                   argument == QStringLiteral("--school-name")) {
            if (arguments.isEmpty())
                return usage(argument + QStringLiteral(" needs a value"));
            (argument == QStringLiteral("--school-number") ? options.schoolNumber
                                                           : options.schoolName) =
                arguments.takeFirst();
        } else if (argument.startsWith(QStringLiteral("--"))) {
            return usage(QStringLiteral("unknown option ") + argument);
        } else if (options.root.isEmpty()) {
            options.root = argument;
        } else {
            return usage(QStringLiteral("one ROOT only"));
        }
    }
    if (options.root.isEmpty() || options.schoolNumber.isEmpty() || options.schoolName.isEmpty())
        return usage(QStringLiteral("create needs ROOT, --school-number and --school-name"));
    const kavoret::Result<QStringList> made =
        kavoret::family::createFamily(options, installedSources());
    if (!made)
        return fail(made.error().message);
    const QString root = kavoret::family::absoluteRoot(options.root);
    print(stdout,
          QStringLiteral("made the family at %1 (%2 files)").arg(root).arg(made.value().size()));
    print(stdout, QStringLiteral("  next: write the students into %1/%2 (code page 932), then "
                                 "run: kavoret-family check %1")
                      .arg(root, kavoret::family::kRosterName));
    if (makeDefault) {
        if (kavoret::Status used =
                kavoret::family::useFamily(root, QStringLiteral(KAVORET_FAMILY_CONFIG));
            !used)
            return fail(used.error().message);
        print(stdout, QStringLiteral("this computer's family is now %1 (%2)")
                          .arg(root, QStringLiteral(KAVORET_FAMILY_CONFIG)));
    }
    return 0;
}

int update(const QString& root) {
    const kavoret::Result<QList<kavoret::family::Replaced>> replaced =
        kavoret::family::updateFamily(root, installedSources());
    if (!replaced)
        return fail(replaced.error().message);
    for (const kavoret::family::Replaced& file : replaced.value())
        print(stdout,
              (file.changed ? QStringLiteral("replaced   ") : QStringLiteral("unchanged  ")) +
                  file.path);
    return 0;
}

int check(const QString& root) {
    const kavoret::family::CheckReport report = kavoret::family::checkFamily(
        root, QDate::currentDate(), QString::fromLatin1(kavoret::build::kBuildId));
    for (const kavoret::family::Problem& problem : report.problems) {
        const QString where = problem.line > 0
                                  ? QStringLiteral("%1:%2").arg(problem.file).arg(problem.line)
                                  : problem.file;
        print(stdout, where + QStringLiteral(": ") + problem.text);
    }
    for (const QString& note : report.notes)
        print(stdout, QStringLiteral("note: ") + note);
    if (!report.problems.isEmpty()) {
        print(stdout, QStringLiteral("%1 problem(s) in the family at %2")
                          .arg(report.problems.size())
                          .arg(kavoret::family::absoluteRoot(root)));
        return kExitProblem;
    }
    print(stdout, QStringLiteral("the family at %1 reads without problems")
                      .arg(kavoret::family::absoluteRoot(root)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // For the file names' encoding and the arguments, not for an event loop.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments.first() == QStringLiteral("--help") ||
        arguments.first() == QStringLiteral("-h")) {
        printUsage();
        return arguments.isEmpty() ? kExitUsage : 0;
    }
    const QString command = arguments.takeFirst();
    if (command == QStringLiteral("create"))
        return create(arguments);
    if (command != QStringLiteral("update") && command != QStringLiteral("check") &&
        command != QStringLiteral("use"))
        return usage(QStringLiteral("unknown command ") + command);
    if (arguments.size() != 1 || arguments.first().startsWith(QStringLiteral("--")))
        return usage(command + QStringLiteral(" needs ROOT and nothing else"));
    const QString root = arguments.first();
    if (command == QStringLiteral("update"))
        return update(root);
    if (command == QStringLiteral("check"))
        return check(root);
    if (kavoret::Status used =
            kavoret::family::useFamily(root, QStringLiteral(KAVORET_FAMILY_CONFIG));
        !used)
        return fail(used.error().message);
    print(stdout,
          QStringLiteral("this computer's family is now %1 (%2)")
              .arg(kavoret::family::absoluteRoot(root), QStringLiteral(KAVORET_FAMILY_CONFIG)));
    return 0;
}
