#include "frame/KeyboardPicture.h"

#include "frame/MissedKeys.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace kavoret {
namespace {

// The gap between two keys, in key widths.
constexpr double kKeyGap = 0.1;

double keyPitch(const QRectF& area) {
    return std::min(area.width() / kKeyboardColumns, area.height() / kKeyboardRows);
}

} // namespace

QRectF keyRect(const QRectF& area, const QString& key) {
    const double pitch = keyPitch(area);
    for (const KeyPlace& place : qwertyKeys()) {
        if (place.key != key)
            continue;
        const double gap = kKeyGap * pitch;
        return QRectF(area.left() + place.column * pitch + gap / 2,
                      area.top() + place.row * pitch + gap / 2, place.width * pitch - gap,
                      pitch - gap);
    }
    return {};
}

void paintKeyboard(QPainter& painter, const QRectF& area, const std::vector<KeyPaint>& keys,
                   const QString& fontFamily) {
    const double pitch = keyPitch(area);
    if (pitch <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = fontFamily.isEmpty() ? painter.font() : QFont(fontFamily);
    font.setPixelSize(std::max(1, static_cast<int>(pitch * 0.5)));
    font.setBold(true);
    painter.setFont(font);
    QPen outline(QColor(90, 90, 90));
    outline.setWidthF(std::max(1.0, pitch / 20));
    for (const KeyPaint& paint : keys) {
        const QRectF rect = keyRect(area, paint.key);
        if (rect.isEmpty())
            continue;
        painter.setPen(outline);
        painter.setBrush(paint.fill);
        painter.drawRoundedRect(rect, pitch / 8, pitch / 8);
        painter.setPen(paint.text);
        painter.drawText(rect, Qt::AlignCenter, paint.key == kSpaceKey ? QString() : paint.key);
    }
    painter.restore();
}

KeyboardPicture::KeyboardPicture(QWidget* parent) : QWidget(parent) {}

void KeyboardPicture::setKeys(std::vector<KeyPaint> keys) {
    keys_ = std::move(keys);
    update();
}

QRectF KeyboardPicture::keyPlace(const QString& key) const {
    return keyRect(QRectF(rect()), key);
}

void KeyboardPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintKeyboard(painter, QRectF(rect()), keys_);
}

} // namespace kavoret
