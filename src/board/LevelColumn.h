#pragma once

#include "board/BoardColumn.h"
#include "board/OverPractice.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

namespace kavoret {

class WebView;
class WebViewFactory;
struct SharedState;

namespace board {

// One level's column of the results board (Picture15(n)): the level's number
// and name, its criteria and limits, the student's marks and counters, the
// start button with the over-practice notice over it, the level's list and
// the button that cycles the server's pages in a web view over the list.
class LevelColumn : public QWidget {
    Q_OBJECT
public:
    LevelColumn(int level, int width, int height, WebViewFactory& webViews, QWidget* parent);

    int level() const { return level_; }

    // The texts and colours of the labels, from the logic of the column.
    void showTexts(const ColumnTexts& texts);
    // Label8: the points against the limits, red at load and teal from the first activation on.
    void showLimits(const QString& text, const QColor& colour);
    void setStartCaption(const QString& caption);
    QString startCaption() const;
    void setStartColour(const QColor& colour);
    void enableStart();
    // The over-practice gate: the start button, or the notice in its place.
    void showGate(const LevelGate& gate);
    // A teacher's unlock: the start button is back, as "やりすぎ禁止一時解除".
    void showUnlocked();
    // The start button is there to press: enabled, shown, no notice over it.
    bool startable() const;
    QPushButton* startButton() const { return command4_; }

    // The level's list: heads "今日"/"今まで", the lines, no line selected.
    void setListHeads();
    void setLines(const QStringList& lines, int centredLine = -1);
    QStringList lines() const;
    void clearListSelection();
    void showList(bool shown);

    // The next of the server's pages on a press of Command36(n); each page's
    // address is asked of the state when it is shown.
    void cycleServerPages(const SharedState& state);

signals:
    void startClicked();
    void nameClicked();
    void noticeDoubleClicked();
    void serverPagesClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int level_;
    WebViewFactory& webViews_;
    QLabel* label1_;
    QLabel* label3_;
    QLabel* label32_;
    QLabel* label7_;
    QLabel* label8_;
    QLabel* label2_;
    QLabel* label19_;
    QLabel* label31_;
    QLabel* label14_;
    QLabel* label15_;
    QLabel* label9_;
    QLabel* label10_;
    QListView* list5_;
    QStringListModel* lines_;
    QPushButton* command4_;
    QLineEdit* text1_;
    QPushButton* command36_;
    WebView* webBrowser1_ = nullptr; // made when first needed
};

} // namespace board
} // namespace kavoret
