#pragma once

#include "board/Rankings.h"
#include "board/StatisticsSheet.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

namespace kavoret {

class Dialogs;
class SheetPrinter;
struct SharedState;

namespace board {

class SheetPicture;

// The statistics panel of the results board (Picture11), laid over the level
// columns: the sheets of a student on the screen (Picture12), the roster list
// List2 and the level list List3 to choose from, "表示", "印刷" (teachers
// only), "他の人のデータを見る" and "戻る".
class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    StatisticsPanel(SharedState& state, Dialogs& dialogs, SheetPrinter* printer, int levelCount,
                    const QRect& geometry, QWidget* parent);

    // What the board gives a drawing: its rankings (of the roster as last
    // read), its point ranking, its class filter, today, and a breath for the
    // interface between the steps.
    struct Context {
        const RankingBuilder& rankings;
        RankingKind pointRanking;
        QString className;
        double today;
        std::function<void()> breathe;
    };

    // The roster list again from the roster file (its names, birth years and
    // grade labels go into the state, the school year is today's), and the
    // levels 1..levelCount, none chosen. false, with the message shown, when
    // the file cannot be read; the state is then as it was.
    bool reloadRosterList(const QDate& today);
    // "グラフ": the sheets of the student and of the first three levels.
    void open(int student, const Context& context);
    // Command24(k): 0 shows the sheets of the students chosen in List2 (or
    // of the one shown last), 1 prints them, one print job per student.
    void showOrPrint(int k, const Context& context);
    // "他の人のデータを見る": the roster list takes the button's place.
    void showRosterList();
    void setPrintShown(bool shown);

    int chosenStudent() const { return chosenStudent_; }

signals:
    // A press or a click that asks for the sheets: k as for showOrPrint.
    void showRequested(int k);
    void rosterListClicked();
    void levelListClicked();

private:
    bool drawSheets(int target, const Context& context);
    void addKeyBands(std::vector<SheetFigures>& sheets, const Context& context);

    SharedState& state_;
    Dialogs& dialogs_;
    SheetPrinter* printer_;
    int levelCount_;
    SheetPicture* picture12_;
    QListView* list2_;
    QStringListModel* list2Lines_;
    QLabel* label27_;
    QListView* list3_;
    QStringListModel* list3Lines_;
    QPushButton* command25_;
    std::array<QPushButton*, 2> command24_{};
    QPushButton* command18_;
    int chosenStudent_ = 0;
    int sheetFontSize_ = 6;
    bool drawingSheets_ = false;
};

} // namespace board
} // namespace kavoret
