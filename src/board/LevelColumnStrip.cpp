#include "board/LevelColumnStrip.h"

#include <QPushButton>
#include <algorithm>

namespace kavoret::board {

LevelColumnStrip::LevelColumnStrip(int levelCount, int width, int height, WebViewFactory& webViews,
                                   QWidget* parent)
    : QWidget(parent), levelCount_(std::max(levelCount, 0)),
      columnWidth_(static_cast<double>(width) / std::max(levelCount, 1)) {
    setObjectName(QStringLiteral("columnStrip"));
    resize(width, height);
    columns_.resize(static_cast<std::size_t>(levelCount_) + 1, nullptr);
    for (int level = 1; level <= levelCount_; ++level) {
        auto* column =
            new LevelColumn(level, static_cast<int>(columnWidth_) - 2, height, webViews, this);
        columns_[static_cast<std::size_t>(level)] = column;
        connect(column, &LevelColumn::startClicked, this,
                [this, level] { emit startClicked(level); });
        connect(column, &LevelColumn::nameClicked, this,
                [this, level] { emit nameClicked(level); });
        connect(column, &LevelColumn::noticeDoubleClicked, this,
                [this, level] { emit noticeDoubleClicked(level); });
        connect(column, &LevelColumn::serverPagesClicked, this,
                [this, level] { emit serverPagesClicked(level); });
    }
}

LevelColumn& LevelColumnStrip::column(int level) const {
    return *columns_.at(static_cast<std::size_t>(level));
}

void LevelColumnStrip::placeColumns() {
    for (int level = 1; level <= levelCount_; ++level) {
        LevelColumn& c = column(level);
        c.setGeometry(static_cast<int>((level - 1) * columnWidth_), 0,
                      static_cast<int>(columnWidth_) - 2, height());
        c.show();
    }
}

void LevelColumnStrip::clearLists() {
    for (int level = 1; level <= levelCount_; ++level) {
        column(level).setListHeads();
        column(level).setLines({});
    }
}

void LevelColumnStrip::clearListSelections() {
    for (int level = 1; level <= levelCount_; ++level)
        column(level).clearListSelection();
}

void LevelColumnStrip::showLists(bool shown) {
    for (int level = 1; level <= levelCount_; ++level)
        column(level).showList(shown);
}

void LevelColumnStrip::showListings(const LevelLists& lists) {
    for (int level = 1; level <= levelCount_; ++level)
        column(level).setLines(static_cast<std::size_t>(level) < lists.size()
                                   ? lists[static_cast<std::size_t>(level)]
                                   : QStringList{});
    clearListSelections();
}

QPushButton* LevelColumnStrip::firstShownStartButton() const {
    for (int level = 1; level <= levelCount_; ++level) {
        QPushButton* start = column(level).startButton();
        if (!start->isHidden())
            return start;
    }
    return nullptr;
}

} // namespace kavoret::board
