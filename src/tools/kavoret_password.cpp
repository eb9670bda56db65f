// kavoret-password ROOT STUDENT LEVEL: prints this month's over-practice unlock
// password of a student and level under the key of the family at ROOT, the
// value the results board accepts.
// kavoret-password --make-key ROOT: makes the family's key (never replacing one).
#include "board/OverPractice.h"
#include "board/UnlockKey.h"
#include "frame/ProgramProfile.h"
#include "roster/Roster.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int kExitData = 1;
constexpr int kExitUsage = 2;
const char* const kProgram = "kavoret-password";

void printUsage(FILE* stream) {
    std::fprintf(stream,
                 "usage: %s ROOT STUDENT LEVEL\n"
                 "       %s --make-key ROOT\n"
                 "  ROOT     the family's root folder (the one holding 新名簿.txt)\n"
                 "  STUDENT  roster number, 0 to %d\n"
                 "  LEVEL    level number, 1 to %d\n"
                 "Prints this month's over-practice unlock password of the student and level\n"
                 "under the family's key (%s in ROOT; a family without it uses\n"
                 "the built-in key). --make-key makes a new random key for a family that has\n"
                 "none; it never replaces one.\n",
                 kProgram, kProgram, kavoret::kMaxStudent, kavoret::kMaxLevel,
                 kavoret::board::kUnlockKeyFileName.toUtf8().constData());
}

void printError(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.toUtf8().constData());
}

// A whole decimal number in [low, high], nothing else in the argument.
bool parseArgument(const QString& text, int low, int high, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok && !text.isEmpty() && text.trimmed() == text && !text.startsWith(u'+') &&
           value >= low && value <= high;
}

// A folder holding a family: its roster is there.
bool isFamilyRoot(const QString& root) {
    return QFileInfo(root).isDir() &&
           QFileInfo::exists(root + u'/' + kavoret::roster::kRosterFileName);
}

int makeKey(const QString& root) {
    if (!isFamilyRoot(root)) {
        printError(
            QStringLiteral("「%1」はファミリーのルートフォルダではありません（%2 がありません）")
                .arg(root, kavoret::roster::kRosterFileName));
        return kExitData;
    }
    if (kavoret::Status made = kavoret::board::makeUnlockKey(root); !made) {
        printError(made.error().message);
        return kExitData;
    }
    std::printf("%s\n", kavoret::board::unlockKeyPath(root).toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // For the arguments and file names in the locale's encoding, not for an event loop.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    if (arguments.size() == 1 && (arguments[0] == u"--help" || arguments[0] == u"-h")) {
        printUsage(stdout);
        return 0;
    }
    if (!arguments.isEmpty() && arguments[0] == u"--make-key") {
        if (arguments.size() != 2 || arguments[1].isEmpty()) {
            printUsage(stderr);
            return kExitUsage;
        }
        return makeKey(arguments[1]);
    }
    if (arguments.size() != 3 || arguments[0].isEmpty() || arguments[0].startsWith(u'-')) {
        printUsage(stderr);
        return kExitUsage;
    }
    const QString& root = arguments[0];
    int student = 0;
    int level = 0;
    if (!parseArgument(arguments[1], 0, kavoret::kMaxStudent, student)) {
        printError(QStringLiteral("STUDENT must be a roster number from 0 to %1, not \"%2\"")
                       .arg(kavoret::kMaxStudent)
                       .arg(arguments[1]));
        printUsage(stderr);
        return kExitUsage;
    }
    if (!parseArgument(arguments[2], 1, kavoret::kMaxLevel, level)) {
        printError(QStringLiteral("LEVEL must be a level number from 1 to %1, not \"%2\"")
                       .arg(kavoret::kMaxLevel)
                       .arg(arguments[2]));
        printUsage(stderr);
        return kExitUsage;
    }
    if (!isFamilyRoot(root)) {
        printError(
            QStringLiteral("「%1」はファミリーのルートフォルダではありません（%2 がありません）")
                .arg(root, kavoret::roster::kRosterFileName));
        return kExitData;
    }
    const kavoret::Result<quint64> key = kavoret::board::readUnlockKey(root);
    if (!key) {
        printError(key.error().message);
        return kExitData;
    }
    const QDate today = QDate::currentDate();
    std::printf("%lld\n",
                kavoret::board::unlockPassword(student, today.year(), today.month(), level,
                                               kavoret::progselbas::kCatalogueNumber, key.value()));
    return 0;
}
