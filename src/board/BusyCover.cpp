#include "board/BusyCover.h"

#include "board/BoardWidgets.h"

#include <QProgressBar>
#include <algorithm>

namespace kavoret::board {

BusyCover::BusyCover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Picture2"));
    setAutoFillBackground(true);
    const QRect area = parent ? parent->rect() : QRect(0, 0, 1024, 768);
    setGeometry(area);
    auto* waiting =
        makeLabel(this, QStringLiteral("Label16"),
                  QRect(0, area.height() / 2 - 80, area.width(), 60), 32, Qt::AlignCenter);
    waiting->setText(QStringLiteral("Just a moment, please."));
    progressBar2_ = new QProgressBar(this);
    progressBar2_->setObjectName(QStringLiteral("ProgressBar2"));
    progressBar2_->setGeometry(area.width() / 2 - 250, area.height() / 2, 500, 24);
    progressBar2_->setTextVisible(false);
}

void BusyCover::cover(bool shown) {
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    progressBar2_->setVisible(shown);
    setVisible(shown);
    if (shown)
        raise();
}

void BusyCover::hideProgress() {
    progressBar2_->hide();
}

void BusyCover::setSteps(int maximum) {
    progressBar2_->setRange(0, std::max(maximum, 1));
    progressBar2_->setValue(0);
}

void BusyCover::step(int value) {
    progressBar2_->setValue(std::clamp(value, 0, progressBar2_->maximum()));
}

} // namespace kavoret::board
