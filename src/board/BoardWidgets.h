#pragma once

// The look the board's widgets share: colours, fonts and how a label or a
// button is made with its control name.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace kavoret::board {

inline const QString kListFont = QStringLiteral("Noto Sans Mono CJK JP");
inline const QColor kTeal(0, 192, 192);
inline const QColor kRed(255, 0, 0);
inline const QColor kGreen(0, 255, 0);
inline const QColor kBlue(0, 0, 255);
inline const QColor kGrey(128, 128, 128);
inline const QColor kLightGrey(224, 224, 224);
// The "合格済" and world-rank colour of the board.
inline const QColor kHonour(255, 204, 64);

inline QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                         int fontPixels,
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    // Names and server figures are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(fontPixels);
    label->setFont(font);
    return label;
}

inline QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                               const QRect& geometry, int fontPixels) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    QFont font = button->font();
    font.setPixelSize(fontPixels);
    button->setFont(font);
    return button;
}

inline void setBackColour(QWidget* widget, const QColor& colour) {
    widget->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

inline void setButtonColour(QPushButton* button, const QColor& colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid "
                                         "rgb(90, 90, 90); border-radius: 4px; }"
                                         "QPushButton:focus { border: 2px solid rgb(0, 60, 200); }")
                              .arg(colour.name()));
}

// A list of lines in the board's fixed-width font.
inline QFont listFont() {
    QFont font(kListFont);
    font.setPixelSize(13);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace kavoret::board
