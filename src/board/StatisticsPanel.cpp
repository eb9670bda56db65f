#include "board/StatisticsPanel.h"

#include "board/BoardWidgets.h"
#include "board/SheetPainter.h"
#include "board/StatisticsSheet.h"
#include "frame/JapaneseDate.h"
#include "frame/SharedState.h"
#include "frame/Text.h"
#include "platform/Dialogs.h"
#include "platform/SheetPrinter.h"
#include "results/MissedKeysFile.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <algorithm>

namespace kavoret::board {
namespace {

// The levels the panel opens with.
constexpr int kOpeningLevels = 3;

} // namespace

StatisticsPanel::StatisticsPanel(SharedState& state, Dialogs& dialogs, SheetPrinter* printer,
                                 int levelCount, const QRect& geometry, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), printer_(printer),
      levelCount_(levelCount) {
    setObjectName(QStringLiteral("Picture11"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#Picture11 { background: rgb(245, 245, 250); border: 2px solid rgb(20, 40, 110); }"));
    setGeometry(geometry);
    const int height = this->height();

    picture12_ = new SheetPicture(this);
    picture12_->setObjectName(QStringLiteral("Picture12"));
    picture12_->setGeometry(6, 6, 700, height - 12);

    const int left = 716;
    const int width = this->width() - left - 8;
    auto makeList = [this](const QString& name, QStringListModel*& lines) {
        auto* list = new QListView(this);
        list->setObjectName(name);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformItemSizes(true);
        list->setFont(listFont());
        lines = new QStringListModel(list);
        list->setModel(lines);
        return list;
    };
    label27_ = makeLabel(this, QStringLiteral("Label27"), QRect(left, 6, 110, 22), 14);
    label27_->setText(QStringLiteral("ﾚﾍﾞﾙ"));
    list3_ = makeList(QStringLiteral("List3"), list3Lines_);
    list3_->setGeometry(left, 30, 110, 96);
    command24_[0] = makeButton(this, QStringLiteral("Command24_0"), QStringLiteral("表示"),
                               QRect(left + 120, 30, width - 120, 44), 16);
    command24_[1] = makeButton(this, QStringLiteral("Command24_1"), QStringLiteral("印刷"),
                               QRect(left + 120, 82, width - 120, 44), 16);
    command24_[1]->hide();
    command25_ =
        makeButton(this, QStringLiteral("Command25"), QStringLiteral("他の人のデータを見る"),
                   QRect(left, 134, width, 40), 14);
    list2_ = makeList(QStringLiteral("List2"), list2Lines_);
    list2_->setGeometry(left, 134, width, height - 134 - 56);
    list2_->hide();
    command18_ = makeButton(this, QStringLiteral("Command18"), QStringLiteral("戻る"),
                            QRect(left, height - 50, width, 40), 16);

    for (int k = 0; k < 2; ++k)
        connect(command24_[static_cast<std::size_t>(k)], &QPushButton::clicked, this,
                [this, k] { emit showRequested(k); });
    connect(command25_, &QPushButton::clicked, this, &StatisticsPanel::showRosterList);
    connect(command18_, &QPushButton::clicked, this, &QWidget::hide);
    connect(list2_, &QListView::clicked, this, &StatisticsPanel::rosterListClicked);
    connect(list3_, &QListView::clicked, this, &StatisticsPanel::levelListClicked);
    hide();
}

bool StatisticsPanel::reloadRosterList(const QDate& today) {
    Result<QStringList> lines = board::reloadRosterList(state_, today);
    if (!lines) {
        dialogs_.message(lines.error().message, state_.profile.programTitle, Dialogs::Icon::Error);
        list2Lines_->setStringList({});
    } else {
        list2Lines_->setStringList(lines.value());
    }
    QStringList levels;
    for (int level = 1; level <= levelCount_; ++level)
        levels.append(QString::number(level));
    list3Lines_->setStringList(levels);
    list3_->clearSelection();
    return static_cast<bool>(lines);
}

void StatisticsPanel::open(int student, const Context& context) {
    chosenStudent_ = student;
    list2_->hide();
    command25_->show();
    list2_->clearSelection();
    QItemSelectionModel* levels = list3_->selectionModel();
    for (int row = 0; row < std::min(kOpeningLevels, list3Lines_->rowCount()); ++row)
        levels->select(list3Lines_->index(row), QItemSelectionModel::Select);
    sheetFontSize_ = 6;
    showOrPrint(0, context);
}

void StatisticsPanel::showOrPrint(int k, const Context& context) {
    if ((k != 0 && k != 1) || drawingSheets_)
        return;
    // The students chosen in the roster list, in list order; else the one shown last.
    std::vector<int> students;
    QModelIndexList chosen = list2_->selectionModel()->selectedRows();
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& line : chosen) {
        const int number = rosterListNumber(line.data().toString());
        if (number >= 0)
            students.push_back(number);
    }
    if (students.empty())
        students.push_back(chosenStudent_);

    if (k == 1) {
        if (!printer_) {
            dialogs_.message(QStringLiteral("このコンピューターでは印刷できません。"),
                             state_.profile.programTitle, Dialogs::Icon::Warning);
            return;
        }
        if (!printer_->choosePrinter(static_cast<int>(students.size())))
            return;
    }
    drawingSheets_ = true;
    for (int student : students) {
        chosenStudent_ = student;
        if (!drawSheets(k, context))
            break;
    }
    drawingSheets_ = false;
}

bool StatisticsPanel::drawSheets(int target, const Context& context) {
    // The levels chosen in the level list, in list order.
    std::vector<SheetFigures> sheets;
    for (int row = 0; row < list3Lines_->rowCount(); ++row) {
        if (!list3_->selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        sheets.push_back(sheetFigures(
            state_, context.rankings,
            {chosenStudent_, row + 1, context.pointRanking, context.className, context.today}));
    }
    addKeyBands(sheets, context);
    show();
    raise();
    if (context.breathe)
        context.breathe();

    if (target == 0) {
        picture12_->clear();
        QImage& picture = picture12_->picture();
        QPainter painter(&picture);
        const SheetStyle style{SheetSurface::Screen, sheetFontFamily(),
                               static_cast<double>(sheetFontSize_), Qt::black};
        paintSheetPages(painter, picture.size(), sheets, style, [&] {
            // A fourth sheet starts again on a cleared picture.
            painter.fillRect(picture.rect(), Qt::white);
            return true;
        });
        painter.end();
        picture12_->update();
        return true;
    }

    if (sheets.empty())
        return true; // no level chosen: no empty page
    const QString name = chosenStudent_ >= 0 && chosenStudent_ <= kMaxStudent
                             ? withoutSurroundingBlanks(
                                   state_.roster.names[static_cast<std::size_t>(chosenStudent_)])
                             : QString();
    const StudentSheets student{state_.profile.programTitle + u' ' + name, std::move(sheets)};
    if (printStudentSheets(*printer_, student))
        return true;
    dialogs_.message(
        QStringLiteral("%1 の成績表を印刷できませんでした。%2").arg(name, printer_->lastError()),
        state_.profile.programTitle, Dialogs::Icon::Error);
    return false;
}

void StatisticsPanel::addKeyBands(std::vector<SheetFigures>& sheets, const Context& context) {
    if (sheets.empty() || !isRosterNumber(chosenStudent_))
        return;
    // One read of the student's side file for all the sheets: the runs of the
    // sheets' period. A file that cannot be read leaves the keys unshaded.
    results::KeyRunFilter period;
    period.from = sheetPeriodStart(dateFromSerial(context.today));
    const results::KeyRunsRead read = results::readKeyRuns(
        state_.folders.dataFolder + results::missedKeysFileName(chosenStudent_), period);
    const std::vector<KeyCounts> totals = results::totalsByLevel(read.runs, kMaxLevel);
    for (SheetFigures& sheet : sheets) {
        if (isLevel(sheet.level))
            sheet.keys = sheetKeys(sheet.level, totals[static_cast<std::size_t>(sheet.level)]);
    }
}

void StatisticsPanel::showRosterList() {
    command25_->hide();
    list2_->show();
}

void StatisticsPanel::setPrintShown(bool shown) {
    command24_[1]->setVisible(shown);
}

} // namespace kavoret::board
