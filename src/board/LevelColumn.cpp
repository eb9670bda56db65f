#include "board/LevelColumn.h"

#include "board/BoardWidgets.h"
#include "platform/WebView.h"
#include "ranking/RankingRequests.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

namespace kavoret::board {
namespace {

const QString kWorldRanking = QStringLiteral("世界ﾗﾝｷﾝｸﾞ");
const QString kRecentSchool = QStringLiteral("最近(塾)");
const QString kRecentHome = QStringLiteral("最近(家)");
const QString kSchoolRanking = QStringLiteral("塾ﾗﾝｷﾝｸﾞ");

} // namespace

LevelColumn::LevelColumn(int level, int width, int height, WebViewFactory& webViews,
                         QWidget* parent)
    : QWidget(parent), level_(level), webViews_(webViews) {
    const QString n = QString::number(level);
    setObjectName(QStringLiteral("Picture15_") + n);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#Picture15_%1 { background: rgba(255, 255, 255, "
                                 "165); border: 1px solid rgb(150, 160, 190); }")
                      .arg(level));
    resize(width, height);
    const int w = width - 2;
    label1_ =
        makeLabel(this, QStringLiteral("Label1_") + n, QRect(2, 2, 30, 26), 20, Qt::AlignCenter);
    label1_->setStyleSheet(
        QStringLiteral("background: rgb(20, 40, 110); color: white; font-weight: bold;"));
    label3_ = makeLabel(this, QStringLiteral("Label3_") + n, QRect(36, 2, w - 38, 26), 16);
    label3_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    label3_->setCursor(Qt::PointingHandCursor);
    label32_ = makeLabel(this, QStringLiteral("Label32_") + n, QRect(2, 30, w - 4, 18), 12);
    label7_ = makeLabel(this, QStringLiteral("Label7_") + n, QRect(2, 48, w - 4, 18), 12);
    label8_ = makeLabel(this, QStringLiteral("Label8_") + n, QRect(2, 66, w - 4, 18), 12);
    label2_ = makeLabel(this, QStringLiteral("Label2_") + n, QRect(2, 86, w / 2 - 3, 22), 13);
    label19_ =
        makeLabel(this, QStringLiteral("Label19_") + n, QRect(w / 2 + 1, 86, w / 2 - 3, 22), 13);
    label31_ =
        makeLabel(this, QStringLiteral("Label31_") + n, QRect(2, 110, 72, 22), 13, Qt::AlignCenter);
    label14_ = makeLabel(this, QStringLiteral("Label14_") + n, QRect(76, 110, 80, 22), 13,
                         Qt::AlignCenter);
    label15_ = makeLabel(this, QStringLiteral("Label15_") + n, QRect(158, 110, w - 160, 22), 13,
                         Qt::AlignCenter);
    command4_ = makeButton(this, QStringLiteral("Command4_") + n,
                           kavoret::board::startCaption(level), QRect(2, 136, w - 4, 40), 18);
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1_") + n);
    text1_->setGeometry(command4_->geometry());
    text1_->setReadOnly(true);
    text1_->setAlignment(Qt::AlignCenter);
    text1_->setToolTip(QStringLiteral("先生にパスワードを入れてもらうと、今月は解除できます"));
    text1_->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgb(255, 230, 230); color: rgb(190, 0, 0); font-weight: bold; }"));
    text1_->hide();
    label9_ = makeLabel(this, QStringLiteral("Label9_") + n, QRect(4, 180, 60, 18), 12);
    label10_ = makeLabel(this, QStringLiteral("Label10_") + n, QRect(66, 180, 60, 18), 12);
    list5_ = new QListView(this);
    list5_->setObjectName(QStringLiteral("List5_") + n);
    list5_->setGeometry(2, 198, w - 4, 318);
    list5_->setUniformItemSizes(true);
    list5_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list5_->setFocusPolicy(Qt::NoFocus);
    list5_->setFont(listFont());
    lines_ = new QStringListModel(list5_);
    list5_->setModel(lines_);
    command36_ = makeButton(this, QStringLiteral("Command36_") + n, kWorldRanking,
                            QRect(2, 520, w - 4, 34), 14);

    connect(command4_, &QPushButton::clicked, this, &LevelColumn::startClicked);
    connect(command36_, &QPushButton::clicked, this, &LevelColumn::serverPagesClicked);
    label3_->installEventFilter(this);
    text1_->installEventFilter(this);
}

void LevelColumn::showTexts(const ColumnTexts& texts) {
    label1_->setText(texts.levelNumber);
    label3_->setText(texts.levelName);
    label3_->setToolTip(texts.levelName);
    label32_->setText(texts.referenceLine);
    label7_->setText(texts.criteriaLine);
    label2_->setText(texts.todayMarks);
    setBackColour(label2_, texts.ranToday ? kGreen : kGrey);
    label19_->setText(texts.judgeMarks);
    setBackColour(label19_, texts.ranInJudgePeriod ? kBlue : kGrey);
    label19_->setStyleSheet(label19_->styleSheet() + QStringLiteral("color: white;"));
    label31_->setText(texts.worldRank);
    if (texts.worldRankHighlighted)
        setBackColour(label31_, kHonour);
    else
        label31_->setStyleSheet(QString());
    label14_->setText(texts.todayLine);
    label15_->setText(texts.serverLine);
}

void LevelColumn::showLimits(const QString& text, const QColor& colour) {
    setBackColour(label8_, colour);
    label8_->setText(text);
}

void LevelColumn::setStartCaption(const QString& caption) {
    command4_->setText(caption);
}

QString LevelColumn::startCaption() const {
    return command4_->text();
}

void LevelColumn::setStartColour(const QColor& colour) {
    setButtonColour(command4_, colour);
}

void LevelColumn::enableStart() {
    command4_->setEnabled(true);
}

void LevelColumn::showGate(const LevelGate& gate) {
    text1_->setText(gate.notice);
    text1_->setVisible(gate.noticeVisible);
    if (gate.noticeVisible)
        text1_->raise();
    command4_->setVisible(gate.buttonVisible);
}

void LevelColumn::showUnlocked() {
    text1_->hide();
    command4_->setEnabled(true);
    command4_->show();
    command4_->raise();
    command4_->setText(kUnlockedCaption);
}

bool LevelColumn::startable() const {
    return command4_->isEnabled() && !command4_->isHidden() && text1_->isHidden();
}

void LevelColumn::setListHeads() {
    label9_->setText(QStringLiteral("今日"));
    label10_->setText(QStringLiteral("今まで"));
}

void LevelColumn::setLines(const QStringList& lines, int centredLine) {
    lines_->setStringList(lines);
    if (centredLine >= 0)
        list5_->scrollTo(lines_->index(centredLine), QAbstractItemView::PositionAtCenter);
    else
        list5_->scrollToTop();
}

QStringList LevelColumn::lines() const {
    return lines_->stringList();
}

void LevelColumn::clearListSelection() {
    list5_->clearSelection();
    list5_->setCurrentIndex(QModelIndex());
}

void LevelColumn::showList(bool shown) {
    list5_->setVisible(shown);
}

void LevelColumn::cycleServerPages(const SharedState& state) {
    if (!webBrowser1_) {
        webBrowser1_ = webViews_.create(this, QStringLiteral("WebBrowser1_%1").arg(level_));
        webBrowser1_->widget()->setGeometry(label9_->x() - 2, label9_->y(), list5_->width(),
                                            command36_->y() - label9_->y() - 2);
        webBrowser1_->setShown(false);
    }
    const auto shownAt = [this](const QString& address) {
        webBrowser1_->navigate(address.isEmpty() ? ranking::offlineNoticeAddress() : address);
        webBrowser1_->setShown(true);
        webBrowser1_->widget()->raise();
    };
    const QString caption = command36_->text();
    if (caption == kWorldRanking) {
        shownAt(ranking::rankingPageRequest(state, level_));
        command36_->setText(kRecentSchool);
    } else if (caption == kRecentSchool) {
        shownAt(ranking::recentResultsRequest(state, level_, ranking::Place::School));
        command36_->setText(kRecentHome);
    } else if (caption == kRecentHome) {
        shownAt(ranking::recentResultsRequest(state, level_, ranking::Place::Home));
        command36_->setText(kSchoolRanking);
    } else if (caption == kSchoolRanking) {
        webBrowser1_->setShown(false);
        webBrowser1_->navigate(QStringLiteral("about:blank"));
        command36_->setText(kWorldRanking);
    }
}

bool LevelColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label3_ && event->type() == QEvent::MouseButtonRelease) {
        emit nameClicked();
        return true;
    }
    if (watched == text1_ && event->type() == QEvent::MouseButtonDblClick) {
        emit noticeDoubleClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kavoret::board
