#include "board/seisekitime1.h"

#include "board/BoardColumn.h"
#include "board/BoardSelectors.h"
#include "board/BoardWidgets.h"
#include "board/BusyCover.h"
#include "board/LevelColumnStrip.h"
#include "board/Listings.h"
#include "board/StatisticsPanel.h"
#include "frame/JapaneseDate.h"
#include "frame/ResultTimes.h"
#include "frame/ResultsStore.h"
#include "frame/ScreenFlow.h"
#include "frame/SharedState.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PageReader.h"
#include "platform/Shell.h"
#include "platform/WebView.h"
#include "ranking/RankingRequests.h"
#include "roster/namesel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace kavoret {
namespace {

using board::kHonour;
using board::kLightGrey;
using board::kRed;
using board::kTeal;
using board::makeButton;
using board::makeLabel;

constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;
// The columns share 14592 twips (15 twips a pixel) side by side.
constexpr double kColumnsWidth = 14592.0 / 15.0;
constexpr int kColumnsLeft = 25; // the columns stand centred in the window
constexpr int kColumnsTop = 140;
constexpr int kColumnHeight = 560;
constexpr int kFooterTop = 704;
// While a listing reads its records the interface breathes every this many.
constexpr std::size_t kRecordsPerBreath = 500;
// The title's point size: smaller for a title longer than nine characters.
constexpr double kTitlePoints = 24;
constexpr double kLongTitlePoints = 20;
constexpr int kLongTitle = 9;

const QString kPersonalPass = QStringLiteral("個人合否");
const QString kPassList = QStringLiteral("合格者一覧");
const QString kTeacherMark = QStringLiteral("先生");

const QString kUnlockPrompt = QStringLiteral(
    "やりすぎ禁止を解除するには、パスワードが必要です。(パスワードは今月だけ有効です。"
    "先生に聞いてください。");

// A level's key on the board: "1".."9" for levels 1 to 9, "a".."d" for 10 to 13.
int levelOfKey(const QString& text) {
    if (text.size() != 1)
        return 0;
    const QChar c = text.at(0);
    if (c >= u'1' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'd')
        return 10 + (c.unicode() - u'a');
    return 0;
}

} // namespace

seisekitime1::seisekitime1(SharedState& state, Services services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("seisekitime1"));
    setWindowTitle(state_.profile.programTitle);
    setFixedSize(kDesignWidth, kDesignHeight);
    levelCount_ = std::clamp(state_.profile.levelCount, 0, kMaxLevel);
    buildControls();
}

seisekitime1::~seisekitime1() = default;

void seisekitime1::buildControls() {
    label11_ = makeLabel(this, QStringLiteral("Label11"), QRect(8, 4, 330, 50), 24);
    label11_->setStyleSheet(QStringLiteral("color: rgb(20, 40, 110); font-weight: bold;"));
    label12_ = makeLabel(this, QStringLiteral("Label12"), QRect(346, 4, 330, 28), 20);
    label12_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    label13_ = makeLabel(this, QStringLiteral("Label13"), QRect(346, 32, 330, 22), 14);
    label17_ = makeLabel(this, QStringLiteral("Label17"), QRect(684, 4, 110, 24), 14);
    label18_ = makeLabel(this, QStringLiteral("Label18"), QRect(684, 30, 200, 24), 14);
    label30_ = makeLabel(this, QStringLiteral("Label30"), QRect(800, 4, 80, 24), 14);
    label30_->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    command35_ = makeButton(this, QStringLiteral("Command35"), QStringLiteral("ソフトの紹介"),
                            QRect(896, 6, 120, 44), 14);

    selectors_ = new board::BoardSelectors(this);
    selectors_->move(0, 56);
    connect(selectors_, &board::BoardSelectors::displayClicked, this,
            [this](int index) { Option2_Click(index); });
    connect(selectors_, &board::BoardSelectors::listClicked, this,
            [this](int index) { Option1_Click(index); });
    connect(selectors_, &board::BoardSelectors::gradeChosen, this,
            [this](int index) { Combo1_Click(index); });
    connect(selectors_, &board::BoardSelectors::periodChosen, this,
            [this](int index) { Combo2_Click(index); });

    command1_ = makeButton(this, QStringLiteral("Command1"), QStringLiteral("戻る(0)"),
                           QRect(876, 56, 140, 40), 18);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    command17_ = makeButton(this, QStringLiteral("Command17"), QStringLiteral("グラフ"),
                            QRect(596, 98, 110, 36), 16);
    command17_->hide();
    command39_ = makeButton(this, QStringLiteral("Command39"), QStringLiteral("合格一覧"),
                            QRect(716, 98, 150, 36), 16);
    connect(command39_, &QPushButton::clicked, this, [this] { Command39_Click(); });
    connect(command35_, &QPushButton::clicked, this, [this] { Command35_Click(); });
    connect(command17_, &QPushButton::clicked, this, [this] { Command17_Click(); });

    server_.resize(static_cast<std::size_t>(levelCount_) + 1);
    gates_.resize(static_cast<std::size_t>(levelCount_) + 1);
    columns_ = new board::LevelColumnStrip(levelCount_, static_cast<int>(kColumnsWidth),
                                           kColumnHeight, services_.webViews, this);
    columns_->move(kColumnsLeft, kColumnsTop);
    connect(columns_, &board::LevelColumnStrip::startClicked, this,
            [this](int level) { Command4_Click(level); });
    connect(columns_, &board::LevelColumnStrip::nameClicked, this,
            [this](int level) { Label3_Click(level); });
    connect(columns_, &board::LevelColumnStrip::noticeDoubleClicked, this,
            [this](int level) { Text1_DblClick(level); });
    connect(columns_, &board::LevelColumnStrip::serverPagesClicked, this,
            [this](int level) { Command36_Click(level); });

    webBrowser2_ = services_.webViews.create(this, QStringLiteral("WebBrowser2"));

    // The pass list panel with its server pages.
    picture16_ = new QWidget(this);
    picture16_->setObjectName(QStringLiteral("Picture16"));
    picture16_->setGeometry(112, 100, 800, 560);
    picture16_->setAttribute(Qt::WA_StyledBackground);
    picture16_->setStyleSheet(QStringLiteral(
        "#Picture16 { background: rgb(245, 245, 250); border: 2px solid rgb(20, 40, 110); }"));
    webBrowser3_ = services_.webViews.create(picture16_, QStringLiteral("WebBrowser3"));
    webBrowser3_->widget()->setGeometry(8, 8, 784, 492);
    command37_ = makeButton(picture16_, QStringLiteral("Command37"), kPersonalPass,
                            QRect(8, 510, 200, 40), 16);
    command38_ = makeButton(picture16_, QStringLiteral("Command38"), QStringLiteral("戻る"),
                            QRect(592, 510, 200, 40), 16);
    connect(command37_, &QPushButton::clicked, this, [this] { Command37_Click(); });
    connect(command38_, &QPushButton::clicked, this, [this] { Command38_Click(); });
    picture16_->hide();

    // The statistics panel, laid over the level columns.
    picture11_ = new board::StatisticsPanel(
        state_, services_.dialogs, services_.printer, levelCount_,
        QRect(kColumnsLeft, kColumnsTop, static_cast<int>(kColumnsWidth), kColumnHeight), this);
    connect(picture11_, &board::StatisticsPanel::showRequested, this,
            [this](int k) { Command24_Click(k); });
    connect(picture11_, &board::StatisticsPanel::rosterListClicked, this,
            [this] { List2_Click(); });
    connect(picture11_, &board::StatisticsPanel::levelListClicked, this, [this] { List3_Click(); });

    // The cover shown while the board is busy.
    picture2_ = new board::BusyCover(this);

    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    // The level keys and "0" reach the board wherever the focus is in its
    // window: also inside a web view, which takes every key it is given
    // before an event filter of the board could see it.
    QStringList keys{QStringLiteral("0")};
    for (int level = 1; level <= std::min(levelCount_, 13); ++level)
        keys.append(level <= 9 ? QString::number(level) : QString(QChar(u'a' + level - 10)));
    for (const QString& key : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { handleKey(key); });
    }
}

void seisekitime1::load(const QString& chosenClass) {
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    webBrowser2_->navigate(state_.folders.dataFolder + QStringLiteral("PageSeisekisita.htm"));
    webBrowser2_->widget()->setGeometry(0, kFooterTop, static_cast<int>(width() * 1.02),
                                        kDesignHeight - kFooterTop);

    periodIndex_ = 3;
    const Rgb& season = state_.settings.seasonColour;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(season.red, season.green, season.blue));
    setPalette(palette);
    setAutoFillBackground(true);
    picture2_->setPalette(palette);

    columns_->placeColumns();
    selectors_->fillChoices(namesel::classNames(), chosenClass, periodIndex_);

    rankings_ = std::make_unique<board::RankingBuilder>(state_);
    showCover(true);
    show();
    breathe();
    for (int level = 1; level <= levelCount_; ++level) {
        net読み込み(level);
        breathe();
        fillColumn(level);
        board::LevelColumn& c = columns_->column(level);
        c.showLimits(board::limitsText(state_, level), kRed);
        const board::ColumnTexts texts =
            board::columnTexts(state_, level, server_[static_cast<std::size_t>(level)]);
        c.setStartCaption(board::loadedStartCaption(level, texts.passed));
        c.setStartColour(texts.passed ? kHonour : kLightGrey);
    }

    if (const QStringList problems = board::loadUnlocks(state_, services_.clock.today());
        !problems.isEmpty())
        services_.dialogs.message(problems.join(u'\n'), state_.profile.programTitle,
                                  Dialogs::Icon::Error);
    picture2_->raise();
    loaded_ = true;
}

void seisekitime1::fillColumn(int level) {
    columns_->column(level).showTexts(
        board::columnTexts(state_, level, server_[static_cast<std::size_t>(level)]));
}

void seisekitime1::net読み込み(int level) {
    if (level < 1 || level > levelCount_)
        return;
    server_[static_cast<std::size_t>(level)] = ranking::net読み込み(services_.pages, state_, level);
}

void seisekitime1::Form_Activate() {
    if (skipRefresh_ == 1) {
        // The board stays as it is, but usable.
        skipRefresh_ = 0;
        showCover(false);
        boardReady_ = 1;
        return;
    }
    const StudentState& student = state_.student;
    label30_->setText(QString::number(student.studentNo));
    picture11_->setPrintShown(student.studentName.contains(kTeacherMark));
    int seconds = services_.clock.secondsSinceMidnight() - student.loginTime;
    if (seconds < 0)
        seconds += kSecondsPerDay; // logged in before midnight
    label17_->setText(QStringLiteral("起動後%1分").arg(seconds / 60));
    boardReady_ = 0;
    showCover(true);
    breathe();
    selectors_->setListCaptions(QStringLiteral("累計順"), QStringLiteral("本日順"),
                                selectors_->listCaption(3));

    services_.flow.closeNameSelection();
    services_.results.回数求();

    double total = 0;
    const LevelStudentTable<float>& todayRuns = state_.aggregates.todayRunCounts;
    if (LevelStudentTable<float>::inRange(1, student.studentNo))
        for (int level = 1; level <= kMaxLevel; ++level)
            total += todayRuns.at(level, student.studentNo);
    state_.run.todayRunTotal = static_cast<int>(total);
    label18_->setText(QStringLiteral("本日総回数＝%1回").arg(state_.run.todayRunTotal));
    picture2_->setSteps(levelCount_);

    // The point display is chosen first, as the board has always done; the lists
    // are built once, by the time display below, which replaces them anyway.
    displayMode_ = 2;
    selectors_->checkList(1);
    command1_->setEnabled(true);

    label12_->setText(student.studentGradeLabel + u' ' + student.studentName);
    label13_->setText(state_.settings.schoolName + u':' + QString::number(student.studentNo));
    label11_->setText(state_.profile.programTitle);
    QFont title = label11_->font();
    title.setPointSizeF(state_.profile.programTitle.size() > kLongTitle ? kLongTitlePoints
                                                                        : kTitlePoints);
    label11_->setFont(title);
    columns_->placeColumns();

    for (int level = 1; level <= levelCount_; ++level) {
        board::LevelColumn& c = columns_->column(level);
        // The limits line follows the tally, so it never shows this morning's figures at noon.
        c.showLimits(board::limitsText(state_, level), kTeal);
        c.enableStart();
        fillColumn(level);
        const board::ColumnTexts texts =
            board::columnTexts(state_, level, server_[static_cast<std::size_t>(level)]);
        const bool unlocked = state_.board.unlockFlags[level] == 1;
        if (texts.hasValidRun)
            c.setStartColour(texts.passed ? kHonour : kLightGrey);
        c.setStartCaption(board::activatedStartCaption(
            level, c.startCaption(), texts.hasValidRun && texts.passed, unlocked));
    }
    evaluateLimits();

    selectors_->checkDisplay(0);
    Option2_Click(0);
    showCover(false);
    picture2_->hideProgress();
    skipRefresh_ = 0;
    // Keys count only once everything above is on screen.
    boardReady_ = 1;
    focusFirstStartButton();
}

void seisekitime1::focusFirstStartButton() {
    // A banned level's button is hidden: the first one shown takes the focus.
    if (QPushButton* start = columns_->firstShownStartButton())
        start->setFocus();
    else
        setFocus();
}

void seisekitime1::回数など表示() {
    columns_->clearLists();
}

void seisekitime1::成績リスト色表示() {
    columns_->clearListSelections();
}

void seisekitime1::成績リスト色表示単独(int level) {
    if (level < 1 || level > levelCount_)
        return;
    columns_->column(level).clearListSelection();
}

void seisekitime1::showCover(bool shown) {
    picture2_->cover(shown);
}

void seisekitime1::breathe() {
    QCoreApplication::processEvents();
}

void seisekitime1::beginBusy() {
    command1_->setEnabled(false);
    columns_->showLists(false);
    showCover(true);
    selectors_->showPeriods(false);
    selectors_->enableListPanel(false);
    breathe();
}

void seisekitime1::endBusy() {
    selectors_->enableListPanel(true);
    command1_->setEnabled(true);
    evaluateLimits();
    columns_->showLists(true);
    showCover(false);
}

void seisekitime1::Option2_Click(int index) {
    if (building_)
        return;
    command17_->hide();
    picture11_->hide();
    command1_->setEnabled(false);
    columns_->showLists(false);
    showCover(true);
    switch (index) {
    case 0:
        selectors_->setListCaptions(QStringLiteral("BEST表示"), QStringLiteral("本日のみ"),
                                    QStringLiteral("オール表示"));
        selectors_->enableList(3, true);
        displayMode_ = 1;
        for (int k = 1; k <= 3; ++k)
            if (selectors_->listChecked(k)) {
                runListSelector(k);
                break;
            }
        break;
    case 1:
        selectors_->showPeriods(false);
        selectors_->setListCaptions(QStringLiteral("合計累計"), QStringLiteral("合計本日"),
                                    QStringLiteral("すべて"));
        selectors_->enableList(3, true);
        displayMode_ = 2;
        if (selectors_->listChecked(1)) {
            rankingKind_ = 1;
            runListSelector(1);
        } else if (selectors_->listChecked(3)) {
            runListSelector(3);
        } else if (selectors_->listChecked(2)) {
            rankingKind_ = 2;
            runListSelector(2);
        }
        break;
    case 2: {
        // The statistics panel behind "グラフ" comes with the own-runs display.
        command17_->show();
        selectors_->showPeriods(false);
        reloadRosterList();
        selectors_->setTitle(QStringLiteral("個人別ﾀｲﾑ"));
        回数など表示();
        building_ = true;
        services_.results.refreshRecords();
        showListings(board::ownListing(state_, gradeFilter(), today(), recordProgress()));
        building_ = false;
        showCover(false);
        evaluateLimits();
        columns_->showLists(true);
        command1_->setEnabled(true);
        break;
    }
    default:
        break;
    }
}

void seisekitime1::Option1_Click(int index) {
    if (building_ || index < 1 || index > 3)
        return;
    if (displayMode_ == 2)
        rankingKind_ = index == 2 ? 2 : (index == 1 ? 1 : rankingKind_);
    runListSelector(index);
}

void seisekitime1::runListSelector(int index) {
    beginBusy();
    building_ = true;
    // The run listings read the results file anew: what another computer
    // saved since shows at once.
    if (index == 2 && displayMode_ != 2)
        services_.results.refreshRecords();
    if (index == 3)
        services_.results.refreshRecords();
    const int mode = displayMode_ == 0 ? 1 : displayMode_;
    if (mode == 1) {
        switch (index) {
        case 1:
            selectors_->setTitle(QStringLiteral("ベスト成績"));
            回数など表示();
            buildRankings(board::RankingKind::BestTime);
            break;
        case 2:
            selectors_->setTitle(QStringLiteral("本日の成績"));
            回数など表示();
            showListings(board::todayListing(state_, gradeFilter(), today(), recordProgress()));
            break;
        case 3:
            selectors_->setTitle(QString());
            回数など表示();
            showListings(board::periodListing(state_, gradeFilter(), today(), periodIndex_, 1,
                                              recordProgress()));
            break;
        default:
            break;
        }
    } else {
        switch (index) {
        case 1:
            selectors_->setTitle(QStringLiteral("獲得ポイント（今まで順位）"));
            buildRankings(board::RankingKind::PointsSoFar);
            break;
        case 2:
            selectors_->setTitle(QStringLiteral("獲得ポイント（今日の順位）"));
            buildRankings(board::RankingKind::PointsToday);
            break;
        case 3:
            selectors_->setTitle(QString());
            回数など表示();
            showListings(board::periodListing(state_, gradeFilter(), today(), periodIndex_, 2,
                                              recordProgress()));
            break;
        default:
            break;
        }
    }
    building_ = false;
    endBusy();
    // The period's drop-down belongs to the period listing.
    selectors_->showPeriods(index == 3);
}

void seisekitime1::buildRankings(board::RankingKind kind) {
    picture2_->setSteps(levelCount_);
    const QString filter = gradeFilter();
    for (int level = 1; level <= levelCount_; ++level) {
        picture2_->step(level);
        board::LevelColumn& c = columns_->column(level);
        c.setListHeads();
        const board::RankedList ranked = rankings().build(level, kind, filter);
        c.setLines(ranked.lines, ranked.studentLine);
        c.clearListSelection();
        // The interface breathes between the levels.
        breathe();
    }
}

std::function<void(std::size_t, std::size_t)> seisekitime1::recordProgress() {
    return [this, started = false](std::size_t position, std::size_t records) mutable {
        // One step per record read, to (records + 1) × 1.1 as the board has always shown it.
        if (!started) {
            picture2_->setSteps(static_cast<int>((static_cast<double>(records) + 1) * 1.1));
            started = true;
        }
        picture2_->step(static_cast<int>(position));
        if (position % kRecordsPerBreath == 0)
            breathe();
    };
}

board::RankingBuilder& seisekitime1::rankings() {
    if (!rankings_)
        rankings_ = std::make_unique<board::RankingBuilder>(state_);
    return *rankings_;
}

void seisekitime1::showListings(const board::LevelLists& lists) {
    columns_->showListings(lists);
    selectors_->enableListPanel(true);
}

void seisekitime1::Combo1_Click(int) {
    if (building_)
        return;
    if (selectors_->displayChecked(0)) {
        Option2_Click(0);
    } else {
        // The own-runs display gives way to the point display.
        selectors_->checkDisplay(1);
        Option2_Click(1);
    }
    focusFirstStartButton();
}

void seisekitime1::Combo2_Click(int index) {
    if (building_ || !selectors_->listChecked(3) || index < 0)
        return;
    periodIndex_ = index + 1;
    runListSelector(3);
}

void seisekitime1::evaluateLimits() {
    board::evaluateLimits(state_, gates_);
    for (int level = 1; level <= levelCount_; ++level)
        columns_->column(level).showGate(gates_[static_cast<std::size_t>(level)]);
}

void seisekitime1::Text1_DblClick(int level) {
    if (level < 1 || level > levelCount_)
        return;
    const std::optional<QString> entered = services_.dialogs.input(kUnlockPrompt, QString());
    const Result<bool> unlocked =
        board::tryUnlock(state_, level, entered.value_or(QString()), services_.clock.today());
    if (!unlocked) {
        services_.dialogs.message(unlocked.error().message, state_.profile.programTitle,
                                  Dialogs::Icon::Error);
        return;
    }
    if (!unlocked.value())
        return; // a wrong entry changes nothing and says nothing
    gates_[static_cast<std::size_t>(level)].buttonVisible = true;
    gates_[static_cast<std::size_t>(level)].noticeVisible = false;
    columns_->column(level).showUnlocked();
}

void seisekitime1::Command4_Click(int level) {
    startRun(level);
}

void seisekitime1::startRun(int level) {
    // Whatever presses the button (key, Space, Enter, access key, mouse): nothing
    // starts while the board refreshes or once a run is starting.
    if (boardReady_ == 0 || level < 1 || level > levelCount_)
        return;
    if (!columns_->column(level).startable())
        return;
    showCover(true);
    state_.run.currentLevel = level;
    boardReady_ = 0;
    services_.flow.startDrillRun();
}

void seisekitime1::Label3_Click(int level) {
    if (boardReady_ == 0 || level < 1 || level > levelCount_)
        return;
    if (!columns_->column(level).startable())
        return;
    state_.run.currentLevel = level;
    boardReady_ = 0;
    services_.flow.startDrillRun();
    services_.flow.closeBoard();
}

void seisekitime1::Command36_Click(int level) {
    if (level < 1 || level > levelCount_)
        return;
    state_.run.currentLevel = level;
    columns_->column(level).cycleServerPages(state_);
}

void seisekitime1::Command37_Click() {
    const QString caption = command37_->text();
    QString address;
    if (caption == kPersonalPass) {
        address = ranking::personalPassRequest(state_);
        command37_->setText(kPassList);
    } else if (caption == kPassList) {
        address = ranking::passListRequest(state_);
        command37_->setText(kPersonalPass);
    } else {
        return;
    }
    webBrowser3_->navigate(address.isEmpty() ? ranking::offlineNoticeAddress() : address);
}

void seisekitime1::Command39_Click() {
    picture16_->show();
    picture16_->raise();
    Command37_Click();
}

void seisekitime1::Command38_Click() {
    picture16_->hide();
}

void seisekitime1::Command35_Click() {
    const QString& page = state_.profile.productPageUrl;
    if (!services_.shell.open(page))
        services_.dialogs.message(
            QStringLiteral("ソフトの紹介ページ「%1」を開けません。").arg(page),
            state_.profile.programTitle, Dialogs::Icon::Warning);
}

void seisekitime1::Command1_Click() {
    if (boardReady_ == 0 || !command1_->isEnabled())
        return;
    showCover(true);
    boardReady_ = 0;
    services_.flow.showNameSelection();
}

void seisekitime1::reloadRosterList() {
    // The rankings (and the ranks on the sheets) take the names, birth years
    // and school year just read.
    if (picture11_->reloadRosterList(services_.clock.today()))
        rankings_ = std::make_unique<board::RankingBuilder>(state_);
}

void seisekitime1::Command17_Click() {
    if (building_)
        return;
    // Each sheet reads the results file anew.
    services_.results.refreshRecords();
    const board::RankingKind points =
        rankingKind_ == 2 ? board::RankingKind::PointsToday : board::RankingKind::PointsSoFar;
    building_ = true;
    picture11_->open(state_.student.studentNo,
                     {rankings(), points, gradeFilter(), today(), [this] { breathe(); }});
    building_ = false;
}

void seisekitime1::Command24_Click(int index) {
    if (building_)
        return;
    services_.results.refreshRecords();
    const board::RankingKind points =
        rankingKind_ == 2 ? board::RankingKind::PointsToday : board::RankingKind::PointsSoFar;
    building_ = true;
    picture11_->showOrPrint(index,
                            {rankings(), points, gradeFilter(), today(), [this] { breathe(); }});
    building_ = false;
}

void seisekitime1::Command25_Click() {
    picture11_->showRosterList();
}

void seisekitime1::Command18_Click() {
    picture11_->hide();
}

void seisekitime1::List2_Click() {
    Command24_Click(0);
}

void seisekitime1::List3_Click() {
    if (picture11_->isVisible())
        Command24_Click(0);
}

int seisekitime1::chosenStudent() const {
    return picture11_->chosenStudent();
}

QStringList seisekitime1::listLines(int level) const {
    if (level < 1 || level > levelCount_)
        return {};
    return columns_->column(level).lines();
}

QString seisekitime1::gradeFilter() const {
    return selectors_->gradeFilter();
}

double seisekitime1::today() const {
    return serialDay(services_.clock.today());
}

bool seisekitime1::handleKey(const QString& text) {
    if (boardReady_ == 0 || building_)
        return false;
    if (text == u"0") {
        if (command1_->isEnabled())
            Command1_Click();
        return true;
    }
    const int level = levelOfKey(text);
    if (level >= 1 && level <= levelCount_) {
        startRun(level);
        return true;
    }
    return false;
}

void seisekitime1::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event->text()))
        QWidget::keyPressEvent(event);
}

bool seisekitime1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The board reads the level keys before any control does.
        if (key->text() == u"0" || levelOfKey(key->text()) != 0) {
            handleKey(key->text());
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            qobject_cast<QPushButton*>(watched)) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kavoret
