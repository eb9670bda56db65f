#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;

namespace kavoret {

// How one key of the small keyboard is drawn.
struct KeyPaint {
    QString key; // as keyOf() names it: "A".."Z", "Space"
    QColor fill = Qt::white;
    QColor text = Qt::black;
    friend bool operator==(const KeyPaint&, const KeyPaint&) = default;
};

// Where a key of the QWERTY keyboard stands when the keyboard is drawn as large
// as fits into area (left-aligned, at its top); an empty rectangle for a key
// the keyboard does not have.
QRectF keyRect(const QRectF& area, const QString& key);

// Draws the given keys at their QWERTY places; keys not given are left out.
// The caps are written in a font of fontFamily sized to the keys.
void paintKeyboard(QPainter& painter, const QRectF& area, const std::vector<KeyPaint>& keys,
                   const QString& fontFamily = {});

// A picture of the small keyboard.
class KeyboardPicture final : public QWidget {
public:
    explicit KeyboardPicture(QWidget* parent = nullptr);
    void setKeys(std::vector<KeyPaint> keys);
    const std::vector<KeyPaint>& keys() const { return keys_; }
    // The key's place in the widget.
    QRectF keyPlace(const QString& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<KeyPaint> keys_;
};

} // namespace kavoret
