#pragma once

#include <QWidget>

class QProgressBar;

namespace kavoret::board {

// The cover of the board while it is busy (Picture2): the whole window, the
// text "Just a moment, please." and the progress bar ProgressBar2.
class BusyCover : public QWidget {
    Q_OBJECT
public:
    explicit BusyCover(QWidget* parent);

    // Shown over the whole window with its progress bar, or hidden with it.
    void cover(bool shown);
    void hideProgress();
    // The progress bar from 0 to maximum, and where it stands.
    void setSteps(int maximum);
    void step(int value);
    QProgressBar* progressBar() const { return progressBar2_; }

private:
    QProgressBar* progressBar2_;
};

} // namespace kavoret::board
