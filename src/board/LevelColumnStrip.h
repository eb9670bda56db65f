#pragma once

#include "board/LevelColumn.h"
#include "board/Listings.h"

#include <QWidget>
#include <vector>

namespace kavoret {

class WebViewFactory;

namespace board {

// The level columns of the results board, side by side over the full width
// the columns share, one per level 1..levelCount.
class LevelColumnStrip : public QWidget {
    Q_OBJECT
public:
    // width: what the columns share; each column gets width / levelCount.
    LevelColumnStrip(int levelCount, int width, int height, WebViewFactory& webViews,
                     QWidget* parent);

    int levelCount() const { return levelCount_; }
    // The column of a level 1..levelCount.
    LevelColumn& column(int level) const;
    // Every column in its place, all shown.
    void placeColumns();

    // 回数など表示: the heads of every list, and every list emptied.
    void clearLists();
    // 成績リスト色表示: no line selected in any list.
    void clearListSelections();
    void showLists(bool shown);
    // A listing's lines, one list per level, each scrolled to its top.
    void showListings(const LevelLists& lists);
    // The first start button shown, or none when every level is banned.
    QPushButton* firstShownStartButton() const;

signals:
    void startClicked(int level);
    void nameClicked(int level);
    void noticeDoubleClicked(int level);
    void serverPagesClicked(int level);

private:
    int levelCount_;
    double columnWidth_;
    std::vector<LevelColumn*> columns_; // index 1..levelCount
};

} // namespace board
} // namespace kavoret
