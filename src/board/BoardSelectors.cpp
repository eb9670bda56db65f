#include "board/BoardSelectors.h"

#include "board/BoardWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>

namespace kavoret::board {

BoardSelectors::BoardSelectors(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardSelectors"));
    resize(870, 80);
    // The display selector.
    option2Group_ = new QButtonGroup(this);
    const QString displays[3] = {QStringLiteral("ﾀｲﾑ表示"), QStringLiteral("ﾎﾟｲﾝﾄ表示"),
                                 QStringLiteral("個人ﾀｲﾑ")};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(displays[i], this);
        option->setObjectName(QStringLiteral("Option2_%1").arg(i));
        option->setGeometry(8 + 104 * i, 4, 100, 32);
        option2Group_->addButton(option, i);
        option2_[static_cast<std::size_t>(i)] = option;
        connect(option, &QRadioButton::clicked, this, [this, i] { emit displayClicked(i); });
    }
    option2_[0]->setChecked(true);

    // The list selector, in its panel.
    option1Panel_ = new QWidget(this);
    option1Panel_->setObjectName(QStringLiteral("Frame1"));
    option1Panel_->setGeometry(326, 2, 380, 36);
    option1Panel_->setAttribute(Qt::WA_StyledBackground);
    option1Panel_->setStyleSheet(
        QStringLiteral("#Frame1 { background: rgba(255, 255, 255, 150); border-radius: 6px; }"));
    option1Group_ = new QButtonGroup(this);
    for (int i = 1; i <= 3; ++i) {
        auto* option = new QRadioButton(option1Panel_);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setGeometry(6 + 124 * (i - 1), 2, 120, 32);
        option1Group_->addButton(option, i);
        option1_[static_cast<std::size_t>(i)] = option;
        connect(option, &QRadioButton::clicked, this, [this, i] { emit listClicked(i); });
    }
    option1_[1]->setChecked(true);
    setListCaptions(QStringLiteral("BEST表示"), QStringLiteral("本日のみ"),
                    QStringLiteral("オール表示"));

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setGeometry(716, 4, 150, 32);
    combo1_->setToolTip(QStringLiteral("表示する学年を選びます"));
    connect(combo1_, &QComboBox::activated, this, &BoardSelectors::gradeChosen);

    label5_ = makeLabel(this, QStringLiteral("Label5"), QRect(8, 44, 310, 34), 18);
    label5_->setStyleSheet(QStringLiteral("color: rgb(20, 40, 110); font-weight: bold;"));
    combo2_ = new QComboBox(this);
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo2_->setGeometry(326, 44, 260, 32);
    combo2_->hide();
    connect(combo2_, &QComboBox::activated, this, &BoardSelectors::periodChosen);
}

bool BoardSelectors::displayChecked(int index) const {
    return index >= 0 && index <= 2 && option2_[static_cast<std::size_t>(index)]->isChecked();
}

void BoardSelectors::checkDisplay(int index) {
    if (index >= 0 && index <= 2)
        option2_[static_cast<std::size_t>(index)]->setChecked(true);
}

bool BoardSelectors::listChecked(int index) const {
    return index >= 1 && index <= 3 && option1_[static_cast<std::size_t>(index)]->isChecked();
}

void BoardSelectors::checkList(int index) {
    if (index >= 1 && index <= 3)
        option1_[static_cast<std::size_t>(index)]->setChecked(true);
}

void BoardSelectors::setListCaptions(const QString& first, const QString& second,
                                     const QString& third) {
    option1_[1]->setText(first);
    option1_[2]->setText(second);
    option1_[3]->setText(third);
}

QString BoardSelectors::listCaption(int index) const {
    return index >= 1 && index <= 3 ? option1_[static_cast<std::size_t>(index)]->text() : QString();
}

void BoardSelectors::enableList(int index, bool enabled) {
    if (index >= 1 && index <= 3)
        option1_[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void BoardSelectors::enableListPanel(bool enabled) {
    option1Panel_->setEnabled(enabled);
}

void BoardSelectors::fillChoices(const QStringList& grades, const QString& chosenGrade,
                                 int periodIndex) {
    combo1_->clear();
    combo1_->addItems(grades);
    const int chosen = combo1_->findText(chosenGrade);
    combo1_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    combo2_->clear();
    combo2_->addItems({QStringLiteral("　　　今週の全成績"), QStringLiteral("　　先週からの全成績"),
                       QStringLiteral("　　１ヶ月間の全成績"), QStringLiteral("　　１年間の全成績"),
                       QStringLiteral("　　今までの全成績")});
    combo2_->setCurrentIndex(periodIndex - 1);
}

QString BoardSelectors::gradeFilter() const {
    const QString chosen = combo1_->currentText();
    return chosen.isEmpty() ? QStringLiteral("全学年") : chosen;
}

void BoardSelectors::showPeriods(bool shown) {
    combo2_->setVisible(shown);
}

void BoardSelectors::setTitle(const QString& title) {
    label5_->setText(title);
}

} // namespace kavoret::board
