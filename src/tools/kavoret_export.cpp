// kavoret-export PROGRAM_FOLDER [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--student N]:
// prints the runs of the program's results file as CSV for a spreadsheet, with
// the names and grades of the family's roster and the points of each run.
// Reads only.
#include "platform/CurlPageReader.h"
#include "tools/ResultsExport.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

namespace {

constexpr int kExitData = 1;
constexpr int kExitUsage = 2;

void printUsage(FILE* stream, const QString& program) {
    const QString text = QStringLiteral(
        "usage: %1 PROGRAM_FOLDER [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--student N]\n"
        "       %1 --help\n"
        "  PROGRAM_FOLDER  the program's folder; ../パスデータ.txt beside it names the\n"
        "                  family's root, whose folder of the same name holds the results\n"
        "  --from, --to    the first and last day of the runs to list (both included)\n"
        "  --student N     only the runs of roster number N (1 to 9999)\n"
        "Prints one CSV row per run, oldest first: 日付, 時刻, 番号, 名前, 学年, レベル,\n"
        "タイム(秒), 結果 (ok, failed, timeout), 獲得ポイント (the points the board adds up,\n"
        "with the ranking server's reference times when it answers) and 一覧の表示ポイント\n"
        "(the points the board's run lists show). Says on standard error which reference\n"
        "times were used.\n");
    std::fputs(text.arg(program).toUtf8().constData(), stream);
}

void printError(const QString& program, const QString& message) {
    std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), message.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv) {
    // For the file names' encoding and the arguments, not for an event loop.
    QCoreApplication application(argc, argv);
    const QString program = QStringLiteral("kavoret-export");
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    kavoret::Result<kavoret::tools::ExportOptions> options =
        kavoret::tools::parseExportArguments(arguments);
    if (!options) {
        printError(program, options.error().message);
        printUsage(stderr, program);
        return kExitUsage;
    }
    if (options.value().help) {
        printUsage(stdout, program);
        return 0;
    }
    // The program's own page reader, with its time-outs: a server that does not
    // answer costs at most a few seconds, then the default reference times serve.
    kavoret::CurlPageReader reader;
    kavoret::Result<kavoret::tools::Exported> exported =
        kavoret::tools::exportResults(options.value(), QDate::currentDate(), reader);
    if (!exported) {
        printError(program, exported.error().message);
        return kExitData;
    }
    printError(program, exported.value().referenceNote);
    const QByteArray& bytes = exported.value().csv;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        printError(program, QStringLiteral("cannot write to standard output"));
        return kExitData;
    }
    return 0;
}
