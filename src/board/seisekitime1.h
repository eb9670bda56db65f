#pragma once

#include "board/OverPractice.h"
#include "board/Rankings.h"
#include "ranking/OnlineFigures.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace kavoret {

class Clock;
class Dialogs;
class PageReader;
class ResultsStore;
class ScreenFlow;
class SheetPrinter;
class Shell;
class WebView;
class WebViewFactory;
struct SharedState;
namespace board {
class BoardSelectors;
class BusyCover;
class LevelColumnStrip;
class StatisticsPanel;
using LevelLists = std::vector<QStringList>;
} // namespace board

// The results board: the hub after a login. One column per level with the
// student's counters and marks, a start button and a list (the strip of
// columns); around them the display and list selectors, the grade filter, the
// statistics panel and the doors to the server's pages.
class seisekitime1 : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ScreenFlow& flow;
        Dialogs& dialogs;
        ResultsStore& results;
        PageReader& pages;
        Shell& shell;
        WebViewFactory& webViews;
        const Clock& clock;
        // Prints the statistics sheets; without one "印刷" prints nothing.
        SheetPrinter* printer = nullptr;
    };

    seisekitime1(SharedState& state, Services services, QWidget* parent = nullptr);
    ~seisekitime1() override;

    // Once per login: the server's figures of every level, the columns, the
    // stored unlocks; chosenClass is the grade last chosen at the name selection.
    void load(const QString& chosenClass);
    // Each time the board comes back: the tally, the counters, the lists, the limits.
    void Form_Activate();

    // Public operations of the board.
    void 回数など表示();
    void 成績リスト色表示();
    void 成績リスト色表示単独(int level);
    void kkk() {}
    void net読み込み(int level);

    // Event handlers.
    void Option2_Click(int index);
    void Option1_Click(int index);
    void Combo1_Click(int index);
    void Combo2_Click(int index);
    void Command4_Click(int level);
    void Label3_Click(int level);
    void Text1_DblClick(int level);
    void Command36_Click(int level);
    void Command1_Click();
    void Command39_Click();
    void Command37_Click();
    void Command38_Click();
    void Command35_Click();

    // The statistics panel.
    void Command17_Click();
    void Command24_Click(int index); // 0 shows the sheets, 1 prints them
    void Command25_Click();
    void Command18_Click();
    void List2_Click();
    void List3_Click();

    bool boardReady() const { return boardReady_ != 0; }
    // The load has finished (it reads the server, letting events through meanwhile).
    bool loaded() const { return loaded_; }
    int displayMode() const { return displayMode_; }
    int periodIndex() const { return periodIndex_; }
    // The lines a level's list shows, for tests and the screen's own checks.
    QStringList listLines(int level) const;
    void setSkipRefresh(bool skip) { skipRefresh_ = skip ? 1 : 0; }
    // The student whose sheets the panel shows last.
    int chosenStudent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fillColumn(int level);
    void showCover(bool shown);
    void beginBusy();
    void endBusy();
    void runListSelector(int index);
    void buildRankings(board::RankingKind kind);
    void showListings(const board::LevelLists& lists);
    void evaluateLimits();
    bool handleKey(const QString& text);
    // What moves the progress bar while a listing reads its records.
    std::function<void(std::size_t, std::size_t)> recordProgress();
    board::RankingBuilder& rankings();
    void startRun(int level);
    void focusFirstStartButton();
    void reloadRosterList();
    QString gradeFilter() const;
    double today() const;
    void breathe();

    SharedState& state_;
    Services services_;
    int levelCount_ = 0;
    std::vector<ranking::OnlineFigures> server_;
    std::vector<board::LevelGate> gates_;
    std::unique_ptr<board::RankingBuilder> rankings_;

    bool loaded_ = false;
    // A list is being built: the selectors and keys wait (events are
    // processed meanwhile, and the records must not change under the build).
    bool building_ = false;
    int boardReady_ = 0;
    int displayMode_ = 1;
    int rankingKind_ = 1;
    int skipRefresh_ = 0;
    int periodIndex_ = 3;

    QLabel* label11_;
    QLabel* label12_;
    QLabel* label13_;
    QLabel* label17_;
    QLabel* label18_;
    QLabel* label30_;
    board::BoardSelectors* selectors_;
    board::LevelColumnStrip* columns_;
    board::StatisticsPanel* picture11_;
    board::BusyCover* picture2_;
    QPushButton* command1_;
    QPushButton* command17_;
    QPushButton* command39_;
    QPushButton* command35_;
    QWidget* picture16_;
    WebView* webBrowser3_ = nullptr;
    QPushButton* command37_;
    QPushButton* command38_;
    WebView* webBrowser2_ = nullptr;
};

} // namespace kavoret
