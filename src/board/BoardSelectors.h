#pragma once

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;

namespace kavoret::board {

// What the board's lists show, as the user chooses it: the display selector
// Option2(0..2), the list selector Option1(1..3) in its panel, the grade filter
// Combo1, the period Combo2 of the all-runs list, and the title of the lists
// Label5. The selectors only report clicks; the board decides what they do.
class BoardSelectors : public QWidget {
    Q_OBJECT
public:
    explicit BoardSelectors(QWidget* parent);

    bool displayChecked(int index) const; // Option2(0..2)
    void checkDisplay(int index);
    bool listChecked(int index) const; // Option1(1..3)
    void checkList(int index);
    void setListCaptions(const QString& first, const QString& second, const QString& third);
    QString listCaption(int index) const;
    void enableList(int index, bool enabled);
    // The panel of Option1, disabled while a list is built.
    void enableListPanel(bool enabled);

    // Combo1's items with the grade chosen at the name selection; Combo2's
    // periods with the period 1..5 shown.
    void fillChoices(const QStringList& grades, const QString& chosenGrade, int periodIndex);
    // The grade filter chosen; "全学年" before any is.
    QString gradeFilter() const;
    void showPeriods(bool shown);

    void setTitle(const QString& title); // Label5

signals:
    void displayClicked(int index);
    void listClicked(int index);
    void gradeChosen(int index);
    void periodChosen(int index);

private:
    std::array<QRadioButton*, 3> option2_{};
    QWidget* option1Panel_;
    std::array<QRadioButton*, 4> option1_{}; // 1..3
    QButtonGroup* option2Group_;
    QButtonGroup* option1Group_;
    QComboBox* combo1_;
    QComboBox* combo2_;
    QLabel* label5_;
};

} // namespace kavoret::board
