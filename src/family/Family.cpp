#include "family/Family.h"

#include "board/UnlockKey.h"
#include "criteria/CriteriaTable.h"
#include "frame/Cp932.h"
#include "frame/FolderSetup.h"
#include "frame/ItemFile.h"
#include "frame/ProgramProfile.h"
#include "frame/SharedState.h"
#include "platform/PlatformModule.h"
#include "results/ResultRecord.h"
#include "results/ResultsFile.h"
#include "roster/Roster.h"
#include "sound/CueTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace kavoret::family {
namespace {

// What a school's family starts with: the school year begins in April.
constexpr int kSchoolYearStartMonth = 4;

// The files of the program folder a new family takes from the template.
const QStringList kProgramFolderData = {criteria::kCriteriaFileName, QStringLiteral("PageName.htm"),
                                        QStringLiteral("PageSeisekisita.htm")};

// The cues this program plays (the others are only listed in the table) and
// the two fixed sounds of the finish screen.
constexpr int kPlayedCues[] = {2, 3, 4, 8, 10};
const QStringList kFixedSounds = {QStringLiteral("最高1"), QStringLiteral("合格")};

constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

QString join(const QString& folder, const QString& name) {
    return folder + u'/' + name;
}

QString programFolderOf(const QString& root) {
    return join(root, kProgramFolderName);
}

QString menuPathOf(const QString& root) {
    return join(join(root, kMenuFolderName), kMenuName);
}

// The program, its modules and the menu: source file → place in the family.
QList<std::pair<QString, QString>> programFiles(const QString& root, const Sources& sources) {
    QList<std::pair<QString, QString>> files;
    files.append(
        {join(sources.programFolder, kProgramName), join(programFolderOf(root), kProgramName)});
    for (const QString& module : moduleNames())
        files.append({join(sources.programFolder, module), join(programFolderOf(root), module)});
    files.append({sources.menuProgram, menuPathOf(root)});
    return files;
}

Error cannot(const QString& what, const QString& path, const QString& why) {
    return Error{QStringLiteral("%1「%2」: %3").arg(what, path, why)};
}

// Copies a file to target through a new file beside it renamed over target,
// so that target is at every moment either the old file or the whole new one.
Status replaceFile(const QString& source, const QString& target, QFileDevice::Permissions mode) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return cannot(QStringLiteral("読めません"), source, in.errorString());
    const QByteArray bytes = in.readAll();
    QTemporaryFile out(join(QFileInfo(target).absolutePath(), QStringLiteral(".new-XXXXXX")));
    if (!out.open())
        return cannot(QStringLiteral("書けません"), target, out.errorString());
    if (out.write(bytes) != bytes.size() || !out.flush())
        return cannot(QStringLiteral("書けません"), target, out.errorString());
    if (!out.setPermissions(mode))
        return cannot(QStringLiteral("権限を設定できません"), target, out.errorString());
    out.close();
    // A POSIX rename replaces target at once; a program running from the old
    // file keeps it until it ends.
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return cannot(QStringLiteral("置き換えられません"), target,
                      QString::fromLocal8Bit(std::strerror(errno)));
    out.setAutoRemove(false);
    return success();
}

Status copyTree(const QString& source, const QString& target, QStringList& made) {
    const QFileInfo info(source);
    if (info.isDir()) {
        if (!QDir().mkpath(target))
            return cannot(QStringLiteral("フォルダを作れません"), target, QString());
        const QStringList entries =
            QDir(source).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            if (Status copied = copyTree(join(source, entry), join(target, entry), made); !copied)
                return copied;
        }
        return success();
    }
    if (!QFile::copy(source, target))
        return cannot(QStringLiteral("コピーできません"), source, target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadUser | QFileDevice::WriteUser |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    made.append(target);
    return success();
}

bool isDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// ---- check ----------------------------------------------------------------

class Checker {
public:
    Checker(QString root, QDate today) : root_(std::move(root)), today_(today) {}

    CheckReport report;

    void problem(const QString& file, int line, const QString& text) {
        report.problems.append({file, line, text});
    }

    // Reads an item file as the program does; problems for a missing file or
    // bytes that are not code page 932 (with the line they are on).
    std::optional<QList<Item>> read(const QString& path) {
        QFile file(path);
        if (!file.exists()) {
            problem(path, 0, QStringLiteral("ファイルがありません"));
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            problem(path, 0, QStringLiteral("読めません: %1").arg(file.errorString()));
            return std::nullopt;
        }
        const QByteArray bytes = file.readAll();
        cp932::DecodeError error;
        const QString text = cp932::decode(bytes, &error);
        if (error.offset >= 0) {
            const int line = static_cast<int>(bytes.left(error.offset).count('\n')) + 1;
            problem(path, line,
                    QStringLiteral("%1 バイト目がコードページ 932 (Shift_JIS) の文字ではありません"
                                   "（UTF-8 などで保存されていませんか）")
                        .arg(error.offset + 1));
            return std::nullopt;
        }
        return parseItems(text);
    }

    void checkPathFile() {
        const QString path = join(root_, kPathFileName);
        const std::optional<QList<Item>> items = read(path);
        if (!items)
            return;
        if (items->size() < 10) {
            problem(
                path, 0,
                QStringLiteral("項目が %1 個しかありません（10 個必要です）").arg(items->size()));
            return;
        }
        const QString named = (*items)[0].text;
        if (QDir::cleanPath(named) != QDir::cleanPath(root_))
            problem(path, (*items)[0].line,
                    QStringLiteral("ルートフォルダ「%1」を指しています。プログラムはこのフォルダ"
                                   "ではなくそちらのファイルを読みます")
                        .arg(named));
    }

    void checkSettings() {
        const QString path = join(root_, kSettingsFileName);
        const std::optional<QList<Item>> items = read(path);
        if (!items)
            return;
        if (items->size() < 10) {
            problem(
                path, 0,
                QStringLiteral("項目が %1 個しかありません（10 個必要です）").arg(items->size()));
            return;
        }
        const Item& month = (*items)[0];
        if (!month.isNumber() || month.toInt() < 1 || month.toInt() > 12)
            problem(
                path, month.line,
                QStringLiteral("1 番目の項目（学年の始まる月）「%1」が 1〜12 の数ではありません")
                    .arg(month.text));
        else
            schoolYearStartMonth_ = month.toInt();
        includeStatus2_ = (*items)[2].toInt();
        if ((*items)[9].text.isEmpty())
            problem(path, (*items)[9].line, QStringLiteral("10 番目の項目（塾番号）が空です"));
    }

    void checkOptionalFiles() {
        const QString homeSwitch = join(root_, kHomeSwitchFileName);
        if (QFileInfo::exists(homeSwitch))
            read(homeSwitch);
        const QString server = join(root_, kRankingServerFileName);
        if (QFileInfo::exists(server)) {
            const std::optional<QList<Item>> items = read(server);
            if (items && !items->isEmpty()) {
                const QString address = (*items)[0].text.trimmed();
                if (!address.startsWith(QStringLiteral("http://")) &&
                    !address.startsWith(QStringLiteral("https://")))
                    problem(server, (*items)[0].line,
                            QStringLiteral("ランキングサーバーのアドレス「%1」が http:// でも "
                                           "https:// でも始まりません")
                                .arg(address));
            }
        }
    }

    void checkRoster() {
        const QString path = join(root_, kRosterName);
        const std::optional<QList<Item>> items = read(path);
        if (!items)
            return;
        const int schoolYear = roster::schoolYearFor(today_, schoolYearStartMonth_);

        // Line by line, as a spreadsheet writes it: one student a line.
        std::map<int, QList<Item>> lines;
        for (const Item& item : *items)
            lines[item.line].append(item);
        bool linesRead = true;
        std::map<int, int> activeNumbers; // number → line of its first active entry
        for (const auto& [line, lineItems] : lines) {
            if (lineItems.size() != roster::kItemsPerEntry) {
                problem(path, line,
                        QStringLiteral("項目が %1 個あります（1 人 %2 個です: 番号,生まれ年度,0,0,"
                                       "名前,状態,メモ,メモ）")
                            .arg(lineItems.size())
                            .arg(roster::kItemsPerEntry));
                linesRead = false;
                continue;
            }
            Result<std::vector<roster::FileEntry>> entry =
                roster::parseRosterItems(lineItems, path);
            if (!entry) {
                // The reader names the file and the entry; the line is ours.
                QString text = entry.error().message;
                const QString prefix =
                    QStringLiteral("ファイル「%1」の 1 件目（%2 行目）の").arg(path).arg(line);
                if (text.startsWith(prefix))
                    text = text.mid(prefix.size());
                problem(path, line, text);
                linesRead = false;
                continue;
            }
            const roster::FileEntry& read = entry.value().front();
            const int birthYear = read.entry.birthYear;
            const int grade = roster::gradeOf(schoolYear, birthYear);
            if (birthYear < 1900 || grade < -2)
                problem(path, line,
                        QStringLiteral("生まれ年度 %1 では学年が正しくありません（%2 年度に %3 年生"
                                       "になります）")
                            .arg(birthYear)
                            .arg(schoolYear)
                            .arg(grade));
            const bool active = read.status == 0 || (read.status == 2 && includeStatus2_ == 1);
            if (active) {
                const auto [first, added] = activeNumbers.emplace(read.entry.number, line);
                if (!added)
                    problem(path, line,
                            QStringLiteral("番号 %1 は %2 行目と同じです（在籍者の番号は一人ずつ"
                                           "違う必要があります）")
                                .arg(read.entry.number)
                                .arg(first->second));
            }
        }
        if (!linesRead)
            return;
        // And the whole file as the program loads it.
        Result<std::vector<roster::FileEntry>> entries = roster::parseRosterItems(*items, path);
        if (!entries) {
            problem(path, 0, entries.error().message);
            return;
        }
        RosterState loaded;
        if (Status applied = roster::applyRosterEntries(entries.value(), includeStatus2_,
                                                        schoolYear, path, loaded);
            !applied)
            problem(path, 0, applied.error().message);
    }

    void checkSounds() {
        const QString folder = join(root_, kSoundFolderName);
        const QString path = join(folder, sound::kCueTableFileName);
        const std::optional<QList<Item>> items = read(path);
        if (!items)
            return;
        SoundState table;
        sound::applyCueItems(table, *items);
        for (int cue : kPlayedCues) {
            if (table.cues[cue].count.isEmpty())
                problem(path, 0,
                        QStringLiteral("「%1」の組がありません（名前のあとに音ファイル名を並べ、"
                                       "「*」で閉じます）")
                            .arg(sound::cueName(cue)));
        }
        // Every file name in a group, with the line it is on.
        QSet<QString> cueNames;
        for (int c = 1; c <= kCueCount; ++c)
            cueNames.insert(sound::cueName(c));
        bool inGroup = false;
        for (const Item& item : *items) {
            if (!inGroup) {
                inGroup = cueNames.contains(item.text);
                continue;
            }
            if (item.text == sound::kGroupEnd) {
                inGroup = false;
                continue;
            }
            checkSound(folder, item.text, path, item.line);
        }
        for (const QString& fixed : kFixedSounds)
            checkSound(folder, fixed, path, 0);
    }

    void checkSound(const QString& folder, const QString& name, const QString& table, int line) {
        const QString file = join(folder, name + QStringLiteral(".wav"));
        QFile sound(file);
        if (!sound.open(QIODevice::ReadOnly)) {
            problem(table, line, QStringLiteral("音ファイル「%1」がありません").arg(file));
            return;
        }
        const QByteArray head = sound.read(12);
        if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
            problem(file, 0, QStringLiteral("WAV ファイルではありません"));
    }

    void checkCriteria() {
        const QString path = join(programFolderOf(root_), criteria::kCriteriaFileName);
        const std::optional<QList<Item>> items = read(path);
        if (!items)
            return;
        CriteriaState table;
        if (Status applied = criteria::applyCriteriaItems(table, *items, path); !applied) {
            problem(path, items->isEmpty() ? 0 : items->back().line, applied.error().message);
            return;
        }
        const qsizetype records = items->size() / criteria::kFieldsPerRecord;
        ProfileState profile;
        progselbas::applyIdentity(profile);
        for (int level = 1; level <= profile.levelCount; ++level) {
            if (level >= records) {
                problem(path, 0,
                        QStringLiteral("レベル %1 の行がありません（見出しのあとにレベル 1〜%2 の"
                                       "行が必要です）")
                            .arg(level)
                            .arg(profile.levelCount));
                break;
            }
            const int line = (*items)[level * criteria::kFieldsPerRecord].line;
            if (table.targetTimes[level] <= 0 || table.minimumTimes[level] <= 0)
                problem(path, line,
                        QStringLiteral("レベル %1 の目標Time（%2）と最低Time（%3）は 0 より大きく"
                                       "なければなりません")
                            .arg(level)
                            .arg(table.targetTimes[level])
                            .arg(table.minimumTimes[level]));
        }
    }

    void checkUnlockKey() {
        const QString path = board::unlockKeyPath(root_);
        if (!QFileInfo::exists(path)) {
            report.notes.append(QStringLiteral("%1 がありません。先生用パスワードは共通の定数で"
                                               "作られます（kavoret-password --make-key %2 で"
                                               "このファミリーだけのキーを作れます）")
                                    .arg(path, root_));
            return;
        }
        if (!read(path))
            return;
        if (Result<quint64> key = board::readUnlockKey(root_); !key)
            problem(path, 0, key.error().message);
    }

    void checkResults() {
        const QString path = join(programFolderOf(root_), results::kResultsFileName);
        const QFileInfo info(path);
        if (info.exists() && info.size() % results::kRecordSize != 0)
            problem(path, 0,
                    QStringLiteral("大きさ %1 バイトが記録 %2 バイトの倍数ではありません（最後の"
                                   "記録が途中で切れています）")
                        .arg(info.size())
                        .arg(results::kRecordSize));
    }

    void checkPrograms(const QString& installedBuildId) {
        const QString program = join(programFolderOf(root_), kProgramName);
        const QString menu = menuPathOf(root_);
        QStringList files{program};
        for (const QString& module : moduleNames())
            files.append(join(programFolderOf(root_), module));
        files.append(menu);
        QString familyBuild;
        for (const QString& file : files) {
            const QFileInfo info(file);
            if (!info.isFile()) {
                problem(
                    file, 0,
                    QStringLiteral("ファイルがありません（kavoret-family update で入れ直せます）"));
                continue;
            }
            if ((file == program || file == menu) && !info.isExecutable())
                problem(file, 0, QStringLiteral("実行できません（実行の権限がありません）"));
            const QString build = moduleFileBuildId(file);
            if (familyBuild.isEmpty())
                familyBuild = build;
            else if (build != familyBuild)
                problem(
                    file, 0,
                    QStringLiteral("プログラムと別の版です（%1 と %2）。kavoret-family update で"
                                   "そろえられます")
                        .arg(build.isEmpty() ? QStringLiteral("不明") : build, familyBuild));
        }
        if (!installedBuildId.isEmpty() && !familyBuild.isEmpty() &&
            familyBuild != installedBuildId)
            report.notes.append(
                QStringLiteral("このファミリーのプログラムは %1 版、このコンピューターに入っている"
                               "のは %2 版です。kavoret-family update %3 で入れ替えられます")
                    .arg(familyBuild, installedBuildId, root_));
    }

private:
    QString root_;
    QDate today_;
    int schoolYearStartMonth_ = kSchoolYearStartMonth;
    int includeStatus2_ = 0;
};

} // namespace

QStringList moduleNames() {
    return {QStringLiteral(KAVORET_WEBVIEW_MODULE), QStringLiteral(KAVORET_NETWORK_MODULE),
            QStringLiteral(KAVORET_SOUND_MODULE)};
}

QString absoluteRoot(const QString& root) {
    QString path = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

Result<QStringList> createFamily(const CreateOptions& options, const Sources& sources) {
    if (!isDigits(options.schoolNumber))
        return Error{
            QStringLiteral("塾番号「%1」は数字だけで書いてください").arg(options.schoolNumber)};
    if (options.schoolName.isEmpty())
        return Error{QStringLiteral("塾名が空です")};
    if (options.schoolName.contains(u'"'))
        return Error{QStringLiteral("塾名に「\"」は使えません")};
    if (!cp932::encode(options.schoolName))
        return Error{QStringLiteral("塾名「%1」にコードページ 932 にない文字があります")
                         .arg(options.schoolName)};
    const QString root = absoluteRoot(options.root);
    if (!cp932::encode(root))
        return Error{
            QStringLiteral("フォルダ名「%1」にコードページ 932 にない文字があります").arg(root)};

    // Nothing of a family may be there already.
    const QStringList mustBeAbsent = {
        join(root, kPathFileName),  join(root, kSettingsFileName), join(root, kHomeSwitchFileName),
        join(root, kRosterName),    join(root, kSoundFolderName),  programFolderOf(root),
        join(root, kMenuFolderName)};
    for (const QString& path : mustBeAbsent) {
        if (QFileInfo::exists(path))
            return Error{QStringLiteral("「%1」がすでにあります。ファミリーを上書きしません"
                                        "（プログラムの入れ替えは kavoret-family update です）")
                             .arg(path)};
    }
    // Everything the family is made of must be at hand before anything is written.
    QStringList sourcesNeeded;
    for (const auto& [source, target] : programFiles(root, sources))
        sourcesNeeded.append(source);
    sourcesNeeded.append(join(sources.templateFolder, kSoundFolderName));
    for (const QString& name : kProgramFolderData)
        sourcesNeeded.append(join(join(sources.templateFolder, kProgramFolderName), name));
    for (const QString& path : sourcesNeeded) {
        if (!QFileInfo::exists(path))
            return Error{
                QStringLiteral("「%1」がありません。kavoret パッケージを入れ直してください")
                    .arg(path)};
    }

    if (!QDir().mkpath(programFolderOf(root)) || !QDir().mkpath(join(root, kMenuFolderName)))
        return Error{QStringLiteral("フォルダ「%1」の中に作れません").arg(root)};
    QStringList made;
    auto write = [&](const QString& name, const QList<QList<OutItem>>& lines) -> Status {
        const QString path = join(root, name);
        if (Status written = writeItemFile(path, lines); !written)
            return written;
        made.append(path);
        return success();
    };
    const QString n0 = QStringLiteral("0");
    QList<Status> steps;
    // The path file names the root (with the separator the program expects);
    // nine further items are read and not used.
    steps.append(write(kPathFileName,
                       {{OutItem::quotedText(root + u'/'), OutItem::raw(n0), OutItem::raw(n0),
                         OutItem::raw(n0), OutItem::raw(n0), OutItem::raw(n0), OutItem::raw(n0),
                         OutItem::raw(n0), OutItem::raw(n0), OutItem::raw(n0)}}));
    // Shared settings: the month the school year starts, a spare name, whether
    // status 2 counts as enrolled, five unused items, the school's name and number.
    steps.append(
        write(kSettingsFileName,
              {{OutItem::raw(QString::number(kSchoolYearStartMonth)),
                OutItem::quotedText(options.schoolName), OutItem::raw(n0), OutItem::raw(n0),
                OutItem::raw(n0), OutItem::raw(n0), OutItem::raw(n0), OutItem::raw(n0),
                OutItem::quotedText(options.schoolName), OutItem::raw(options.schoolNumber)}}));
    // The home-use switch: any item means home use.
    steps.append(write(kHomeSwitchFileName,
                       options.home ? QList<QList<OutItem>>{{OutItem::raw(QStringLiteral("1"))}}
                                    : QList<QList<OutItem>>{}));
    // The roster has no comments: its first line is a withdrawn entry (status
    // 1, never listed) that shows the format. A student given number 0 later
    // in the file takes the number over.
    steps.append(
        write(kRosterName,
              {{OutItem::raw(n0), OutItem::raw(QStringLiteral("2000")), OutItem::raw(n0),
                OutItem::raw(n0), OutItem::quotedText(QStringLiteral("見本 名前")),
                OutItem::raw(QStringLiteral("1")),
                OutItem::quotedText(QStringLiteral("この行は見本です（状態1は表示されません）")),
                OutItem::quotedText(QStringLiteral(
                    "書式: 番号0〜9999,生まれ年度,0,0,名前,状態(0=在籍 1=退塾),メモ,メモ"))}}));
    for (const Status& step : steps) {
        if (!step)
            return step.error();
    }

    if (Status copied = copyTree(join(sources.templateFolder, kSoundFolderName),
                                 join(root, kSoundFolderName), made);
        !copied)
        return copied.error();
    // The family's own key of the over-practice unlock passwords.
    if (Status key = board::makeUnlockKey(root); !key)
        return key.error();
    made.append(board::unlockKeyPath(root));
    for (const QString& name : kProgramFolderData) {
        if (Status copied = copyTree(join(join(sources.templateFolder, kProgramFolderName), name),
                                     join(programFolderOf(root), name), made);
            !copied)
            return copied.error();
    }
    for (const auto& [source, target] : programFiles(root, sources)) {
        if (Status copied = replaceFile(source, target, kExecutable); !copied)
            return copied.error();
        made.append(target);
    }
    return made;
}

Result<QList<Replaced>> updateFamily(const QString& givenRoot, const Sources& sources) {
    const QString root = absoluteRoot(givenRoot);
    if (!QFileInfo::exists(join(root, kPathFileName)) || !QFileInfo(programFolderOf(root)).isDir())
        return Error{QStringLiteral("「%1」はファミリーではありません（%2 と %3/ がありません）")
                         .arg(root, kPathFileName, kProgramFolderName)};
    const auto files = programFiles(root, sources);
    for (const auto& [source, target] : files) {
        if (!QFileInfo(source).isFile())
            return Error{
                QStringLiteral("「%1」がありません。kavoret パッケージを入れ直してください")
                    .arg(source)};
    }
    if (!QDir().mkpath(join(root, kMenuFolderName)))
        return Error{QStringLiteral("フォルダ「%1」を作れません").arg(join(root, kMenuFolderName))};
    QList<Replaced> replaced;
    for (const auto& [source, target] : files) {
        QFile old(target);
        QFile fresh(source);
        const bool same = old.open(QIODevice::ReadOnly) && fresh.open(QIODevice::ReadOnly) &&
                          old.size() == fresh.size() && old.readAll() == fresh.readAll() &&
                          QFileInfo(target).isExecutable();
        if (same) {
            replaced.append({target, false});
            continue;
        }
        if (Status done = replaceFile(source, target, kExecutable); !done)
            return done.error();
        replaced.append({target, true});
    }
    return replaced;
}

CheckReport checkFamily(const QString& givenRoot, const QDate& today,
                        const QString& installedBuildId) {
    const QString root = absoluteRoot(givenRoot);
    Checker checker(root, today);
    if (!QFileInfo(root).isDir()) {
        checker.problem(root, 0, QStringLiteral("フォルダがありません"));
        return checker.report;
    }
    checker.checkPathFile();
    checker.checkSettings();
    checker.checkOptionalFiles();
    checker.checkRoster();
    checker.checkSounds();
    checker.checkCriteria();
    checker.checkResults();
    checker.checkUnlockKey();
    checker.checkPrograms(installedBuildId);
    return checker.report;
}

Status useFamily(const QString& givenRoot, const QString& configFile) {
    const QString root = absoluteRoot(givenRoot);
    const QString program = join(programFolderOf(root), kProgramName);
    if (!QFileInfo(program).isFile())
        return Error{QStringLiteral("「%1」にファミリーのプログラム %2 がありません（フォルダが"
                                    "つながっているか確かめてください）")
                         .arg(root, program)};
    if (!QDir().mkpath(QFileInfo(configFile).absolutePath()))
        return Error{QStringLiteral("フォルダ「%1」を作れません（root で実行してください）")
                         .arg(QFileInfo(configFile).absolutePath())};
    QSaveFile file(configFile);
    if (!file.open(QIODevice::WriteOnly))
        return Error{QStringLiteral("「%1」に書けません: %2（root で実行してください）")
                         .arg(configFile, file.errorString())};
    file.write(root.toUtf8() + '\n');
    if (!file.commit())
        return Error{QStringLiteral("「%1」に書けません: %2").arg(configFile, file.errorString())};
    QFile::setPermissions(configFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return success();
}

} // namespace kavoret::family
