#include "tools/ResultsExport.h"

#include "board/Listings.h"
#include "criteria/CriteriaTable.h"
#include "frame/FolderSetup.h"
#include "frame/ItemFile.h"
#include "frame/JapaneseDate.h"
#include "frame/ProgramProfile.h"
#include "frame/SharedState.h"
#include "frame/Text.h"
#include "platform/PageReader.h"
#include "ranking/PageParsers.h"
#include "ranking/RankingRequests.h"
#include "results/Aggregation.h"
#include "results/LoadedResults.h"
#include "results/Points.h"
#include "results/ResultRecord.h"
#include "results/ResultsFile.h"
#include "roster/Roster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <memory>
#include <vector>

namespace kavoret::tools {
namespace {

constexpr int kFamilyFileItems = 10; // the path file and the shared settings
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

Error usage(const QString& problem) {
    return Error{problem};
}

Result<QDate> dateArgument(const QString& option, const QString& value) {
    const QDate date = QDate::fromString(value, kDateFormat);
    if (!date.isValid() || value.size() != 10)
        return usage(
            QStringLiteral("%1 needs a date as YYYY-MM-DD, not \"%2\"").arg(option, value));
    return date;
}

Error shortFile(const QString& path, qsizetype have) {
    return Error{QStringLiteral(
                     "ファイル「%1」の項目が足りません（%2 項目必要ですが %3 項目しかありません）")
                     .arg(path)
                     .arg(kFamilyFileItems)
                     .arg(have)};
}

// An item file with at least the ten items the program reads from it.
Result<QList<Item>> familyFile(const QString& path) {
    Result<QList<Item>> items = readItemFile(path);
    if (items && items.value().size() < kFamilyFileItems)
        return shortFile(path, items.value().size());
    return items;
}

bool isLineBreaking(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x000B: // line tabulation
    case 0x000C: // form feed
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// hh:mm:ss of a clock time (fraction of a day), to the nearest second.
QString clockText(double clock) {
    if (!std::isfinite(clock))
        clock = 0;
    long long seconds = std::llround((clock - std::floor(clock)) * 86400.0);
    if (seconds >= 86400)
        seconds -= 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The family around the program folder, as far as the rows need it.
struct Family {
    QString root;       // ends in "/"
    QString dataFolder; // ends in "/"
    int schoolYear = 0;
    std::unique_ptr<RosterState> roster = std::make_unique<RosterState>();
    std::vector<bool> inRoster = std::vector<bool>(kStudentSlots, false);
    CriteriaState criteria;
};

Result<Family> readFamily(const QString& programFolder, const QDate& today) {
    Family family;
    // The program stands in its folder; the path file beside that folder names
    // the root, and the data folder is the root's folder of the same name.
    const QString pathFile =
        QDir::cleanPath(programFolder + QStringLiteral("/../") + kPathFileName);
    Result<QList<Item>> pathItems = familyFile(pathFile);
    if (!pathItems)
        return pathItems.error();
    family.root = pathItems.value()[0].text;
    if (family.root.isEmpty())
        return Error{
            QStringLiteral("ファイル「%1」の最初の項目にルートフォルダがありません").arg(pathFile)};
    if (!family.root.endsWith(u'/'))
        family.root += u'/';
    family.dataFolder = family.root + lastFolderName(programFolder) + u'/';
    if (!QFileInfo(family.dataFolder).isDir())
        return Error{QStringLiteral("データフォルダ「%1」がありません（%2 が指すルートの下）")
                         .arg(family.dataFolder, pathFile)};

    const QString settingsFile = family.root + kSettingsFileName;
    Result<QList<Item>> settings = familyFile(settingsFile);
    if (!settings)
        return settings.error();
    const int startMonth = settings.value()[0].toInt();
    const int includeStatus2 = settings.value()[2].toInt();

    family.schoolYear = roster::schoolYearFor(today, startMonth);
    const QString rosterFile = family.root + roster::kRosterFileName;
    Result<QList<Item>> rosterItems = readItemFile(rosterFile);
    if (!rosterItems)
        return rosterItems.error();
    Result<std::vector<roster::FileEntry>> entries =
        roster::parseRosterItems(rosterItems.value(), rosterFile);
    if (!entries)
        return entries.error();
    if (Status applied = roster::applyRosterEntries(entries.value(), includeStatus2,
                                                    family.schoolYear, rosterFile, *family.roster);
        !applied)
        return applied.error();
    for (const roster::FileEntry& entry : entries.value())
        family.inRoster[static_cast<std::size_t>(entry.entry.number)] = true;

    if (Status loaded = criteria::loadCriteria(family.criteria,
                                               family.dataFolder + criteria::kCriteriaFileName);
        !loaded)
        return loaded.error();
    return family;
}

bool isFormulaStart(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' ||
           c == u'\0';
}

// Every whole record of the results file, oldest first; none when the file
// does not exist yet.
Result<std::vector<results::ResultRecord>> readRecords(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return std::vector<results::ResultRecord>{};
    if (QFileInfo(path).isDir())
        return Error{QStringLiteral("「%1」はファイルではなくフォルダです").arg(path)};
    if (!file.open(QIODevice::ReadOnly))
        return Error{
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{
            QStringLiteral("ファイル「%1」を読めません: %2").arg(path, file.errorString())};
    // A record cut short at the end (a write that did not finish) is left out.
    return results::decodeRecords(bytes);
}

} // namespace

Result<ExportOptions> parseExportArguments(const QStringList& arguments) {
    ExportOptions options;
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        options.help = true;
        return options;
    }
    bool haveFolder = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isOption = argument.startsWith(QStringLiteral("--"));
        if (!isOption) {
            if (haveFolder)
                return usage(
                    QStringLiteral("only one PROGRAM_FOLDER, not also \"%1\"").arg(argument));
            options.programFolder = argument;
            haveFolder = true;
            continue;
        }
        if (argument != u"--from" && argument != u"--to" && argument != u"--student")
            return usage(QStringLiteral("unknown option \"%1\"").arg(argument));
        if (i + 1 >= arguments.size())
            return usage(QStringLiteral("%1 needs a value").arg(argument));
        const QString& value = arguments[++i];
        if (argument == u"--student") {
            bool ok = false;
            const int number = value.toInt(&ok);
            // Runs are recorded for roster numbers 1..9999; 0 is nobody's.
            if (!ok || number < 1 || number > kMaxStudent || value.trimmed() != value ||
                value.startsWith(u'+'))
                return usage(
                    QStringLiteral("--student needs a roster number from 1 to %1, not \"%2\"")
                        .arg(kMaxStudent)
                        .arg(value));
            options.student = number;
            continue;
        }
        Result<QDate> date = dateArgument(argument, value);
        if (!date)
            return date.error();
        (argument == u"--from" ? options.from : options.to) = date.value();
    }
    if (!haveFolder || options.programFolder.isEmpty())
        return usage(QStringLiteral("PROGRAM_FOLDER is missing"));
    if (options.from && options.to && *options.from > *options.to)
        return usage(
            QStringLiteral("--from %1 is after --to %2: no day is in between")
                .arg(options.from->toString(kDateFormat), options.to->toString(kDateFormat)));
    return options;
}

QString csvField(const QString& text) {
    bool quote = false;
    for (QChar c : text)
        quote = quote || c == u',' || c == u'"' || isLineBreaking(c);
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvTextField(const QString& text) {
    if (text.isEmpty() || !isFormulaStart(text.front()))
        return csvField(text);
    QString quoted = u'\'' + text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString runOutcome(int seconds) {
    if (seconds >= 0 && results::isValidTime(seconds))
        return QStringLiteral("ok");
    if (seconds >= results::kTimedOut)
        return QStringLiteral("timeout");
    return QStringLiteral("failed");
}

QString exportHeader() {
    return QStringLiteral("日付,時刻,番号,名前,学年,レベル,タイム(秒),結果,獲得ポイント,"
                          "一覧の表示ポイント");
}

Result<ReferenceTimes> readReferenceTimes(const QString& rootFolder, PageReader& reader) {
    Result<QString> server = readRankingServer(rootFolder);
    if (!server)
        return server.error();
    ReferenceTimes times;
    const QString address = ranking::softInfoRequest(server.value(), progselbas::kCatalogueNumber);
    if (address.isEmpty()) {
        ranking::applyProgramInfo(QString(), times.server);
        times.note = QStringLiteral("基準タイム: 既定値（%1 がないのでオフライン）")
                         .arg(rootFolder + kRankingServerFileName);
        return times;
    }
    const PageRead read = reader.fetch(address);
    const bool answered = read.outcome == PageReadOutcome::Answered && !read.text.isEmpty();
    ranking::applyProgramInfo(answered ? read.text : QString(), times.server);
    times.fromServer = answered;
    times.note =
        answered
            ? QStringLiteral("基準タイム: ランキングサーバー %1 の番組情報から").arg(server.value())
            : QStringLiteral("基準タイム: 既定値（ランキングサーバー %1 が答えません）")
                  .arg(server.value());
    return times;
}

Result<Exported> exportResults(const ExportOptions& options, const QDate& today,
                               PageReader& reader) {
    const QString programFolder = QDir::cleanPath(options.programFolder);
    if (!QFileInfo(programFolder).isDir())
        return Error{QStringLiteral("プログラムフォルダ「%1」がありません").arg(programFolder)};
    Result<Family> read = readFamily(programFolder, today);
    if (!read)
        return read.error();
    const Family& family = read.value();
    const QString resultsFile = family.dataFolder + results::kResultsFileName;
    Result<std::vector<results::ResultRecord>> records = readRecords(resultsFile);
    if (!records)
        return records.error();
    Result<ReferenceTimes> reference = readReferenceTimes(family.root, reader);
    if (!reference)
        return reference.error();
    const PerLevel<double>& referenceTimes = reference.value().server.referenceTimes;

    const QString lineEnd = QStringLiteral("\r\n");
    QString csv = exportHeader() + lineEnd;
    for (const results::ResultRecord& record : records.value()) {
        if (!results::isKeptRecord(record))
            continue;
        const QDate date = dateFromSerial(std::floor(record.date));
        if ((options.from && date < *options.from) || (options.to && date > *options.to) ||
            (options.student && record.student != *options.student))
            continue;
        const auto student = static_cast<std::size_t>(record.student);
        const auto level = static_cast<std::size_t>(record.level);
        QString name;
        QString grade;
        if (family.inRoster[student]) {
            name = withoutSurroundingBlanks(family.roster->names[student]);
            grade = roster::halfWidthGradeLabel(
                roster::gradeOf(family.schoolYear, family.roster->birthYears[student]));
        }
        const QString outcome = runOutcome(record.seconds);
        // What the counters add for the run: its points against the level's
        // reference time, times the level's rate.
        const int earned =
            results::ratedPoints(results::runPoints(record.seconds, referenceTimes[level]),
                                 family.criteria.pointRates[level]);
        const int shown = board::displayPoints(family.criteria.targetTimes[level], record.seconds);
        const QStringList row{date.toString(kDateFormat),
                              clockText(record.clock),
                              QString::number(record.student),
                              csvTextField(name),
                              csvTextField(grade),
                              QString::number(record.level),
                              outcome == u"ok" ? QString::number(record.seconds) : QString(),
                              outcome,
                              QString::number(earned),
                              QString::number(shown)};
        csv += row.join(u',') + lineEnd;
    }
    return Exported{QByteArray("\xEF\xBB\xBF") + csv.toUtf8(), reference.value().note};
}

} // namespace kavoret::tools
