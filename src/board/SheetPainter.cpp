#include "board/SheetPainter.h"

#include "frame/KeyboardPicture.h"
#include "platform/SheetPrinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>

namespace kavoret::board {
namespace {

// Line widths in dots of the screen and of the printer.
constexpr double kScreenDpi = 96;
constexpr double kPrinterDpi = 600;
constexpr double kScreenLineWidth = 5;
constexpr double kPaperLineWidth = 30;
constexpr double kRuleWidth = 2;
constexpr double kBestLineWidth = 3;

// Where the pieces stand, in fractions of d (x) and D (y) from the band top.
constexpr double kNameX = 0.01;
constexpr double kNameY = 0.02;
constexpr double kSecondRuleY = 0.09;
constexpr double kHeaderX = 0.7;
constexpr double kHeaderY = 0.01;
constexpr double kAxisLeft = 0.2;
constexpr double kAxisRight = 0.9;
constexpr double kAxisBottom = 0.8;
constexpr double kAxisTop = 0.1;
constexpr double kFiguresX = 1.05;
constexpr double kFiguresTop = 0.05;
constexpr double kScreenLineStep = 0.08;
constexpr double kPaperLineStep = 0.06;
// The band of a page's first sheet starts above this (in fractions of H).
constexpr double kFirstBandBelow = 0.08;

// The keyboard band, right of the figures: its heading and the keyboard. The
// figures take a larger share of the paper's width than of the screen's.
constexpr double kScreenKeysLeft = 1.5;
constexpr double kScreenKeysWidth = 0.48;
constexpr double kPaperKeysLeft = 1.58;
constexpr double kPaperKeysWidth = 0.4;
// Between the figures and the keyboard, and after the keyboard.
constexpr double kKeysGap = 0.02;
constexpr double kKeysHeadingY = 0.13;
constexpr double kKeysTop = 0.2;
constexpr double kKeysHeight = 0.4;

const QColor kRuleColour(1, 0, 0);
const QColor kBestColour(255, 0, 0);
const QColor kRunColour(0, 0, 255);
const QColor kBestLineColour(0, 0, 0);

// One dot of the classroom device, in dots of the painter's device.
double dotScale(const QPainter& painter, SheetSurface surface) {
    const QPaintDevice* device = painter.device();
    const double dpi = device ? device->logicalDpiX() : kScreenDpi;
    return dpi / (surface == SheetSurface::Screen ? kScreenDpi : kPrinterDpi);
}

QPen pen(const QColor& colour, double width) {
    QPen p(colour);
    p.setWidthF(width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void setFontSize(QPainter& painter, const SheetStyle& style, double points) {
    QFont font(style.fontFamily);
    font.setPointSizeF(points);
    painter.setFont(font);
}

// The share of a character cell above the baseline in the classroom fonts,
// whose cell is one em high.
constexpr double kCellAscent = 0.86;

// Writes text with the top of its character cell at (x, y), as a picture box
// prints. The cell is taken one em high, as in the fonts the sheets were laid
// out for; the taller line box of other fonts would push every text down
// onto the rules and the line below.
void writeAt(QPainter& painter, double x, double y, const QString& text) {
    const QPaintDevice* device = painter.device();
    const double dpi = device ? device->logicalDpiY() : kScreenDpi;
    const double em = painter.font().pointSizeF() * dpi / 72.0;
    painter.drawText(QPointF(x, y + kCellAscent * em), text);
}

} // namespace

namespace {

// A key shaded from white (no mistake) to red by its error rate; a key the
// student never met is grey.
KeyPaint keyPaint(const KeyFigures& key) {
    if (key.presses == 0)
        return {key.key, QColor(235, 235, 235), QColor(160, 160, 160)};
    const double shade = keyShade(key);
    const int fade = static_cast<int>(255 * (1 - shade) + 0.5);
    return {key.key, QColor(255, fade, fade), shade > 0.6 ? Qt::white : Qt::black};
}

} // namespace

QString sheetFontFamily() {
    return QStringLiteral("Noto Sans Mono CJK JP");
}

QRectF sheetKeyboardArea(QPainter& painter, QSizeF size, double bandTop,
                         const SheetFigures& figures, const SheetStyle& style) {
    const bool paper = style.surface == SheetSurface::Paper;
    const double w = size.width();
    const double d = w / 2;
    const double bigD = size.height() / 3;
    painter.save();
    setFontSize(painter, style, 1.5 * style.fontSize);
    // The figures' right end, the same on every sheet: their widest lines with
    // every number at its full width, or a longer line of this sheet.
    const QFontMetricsF metrics(painter.font(), painter.device());
    double figuresWidth =
        std::max(metrics.horizontalAdvance(QStringLiteral("　　平均　　　　00000秒 /00000秒")),
                 metrics.horizontalAdvance(QStringLiteral("　　　　　　　　　　　　/00000点")));
    for (const QString& line : figures.lines)
        figuresWidth = std::max(figuresWidth, metrics.horizontalAdvance(line));
    painter.restore();
    // Right of the figures, however wide their font makes them on this surface.
    const double left = std::max((paper ? kPaperKeysLeft : kScreenKeysLeft) * d,
                                 kFiguresX * d + figuresWidth + kKeysGap * d);
    const double width =
        std::min((paper ? kPaperKeysWidth : kScreenKeysWidth) * d, w - kKeysGap * d - left);
    if (width <= 0)
        return {};
    return QRectF(left, bandTop + kKeysTop * bigD, width, kKeysHeight * bigD);
}

void paintSheet(QPainter& painter, QSizeF size, double bandTop, const SheetFigures& figures,
                const SheetStyle& style) {
    const double w = size.width();
    const double h = size.height();
    const double d = w / 2;
    const double bigD = h / 3;
    const double n = bandTop;
    const bool paper = style.surface == SheetSurface::Paper;
    const double dot = dotScale(painter, style.surface);
    const double lineWidth = (paper ? kPaperLineWidth : kScreenLineWidth) * dot;
    auto at = [&](double x, double y) { return QPointF(x * d, n + y * bigD); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(style.foreColour, lineWidth));

    if (n < kFirstBandBelow * h) {
        setFontSize(painter, style, 3 * style.fontSize);
        writeAt(painter, kNameX * d, kNameY * bigD, figures.studentName);
    }

    painter.setPen(pen(kRuleColour, kRuleWidth * dot));
    painter.drawLine(QPointF(0, n), QPointF(w, n));
    painter.drawLine(QPointF(0, n + kSecondRuleY * bigD), QPointF(w, n + kSecondRuleY * bigD));

    painter.setPen(pen(style.foreColour, lineWidth));
    setFontSize(painter, style, (paper ? 3 : 2) * style.fontSize);
    writeAt(painter, kHeaderX * d, n + kHeaderY * bigD, figures.header);

    painter.setPen(pen(kRuleColour, lineWidth));
    painter.drawLine(at(kAxisLeft, kAxisBottom), at(kAxisRight, kAxisBottom));
    painter.setPen(pen(style.foreColour, lineWidth));
    painter.drawLine(at(kAxisLeft, kAxisBottom), at(kAxisLeft, kAxisTop));

    for (const SheetDot& run : figures.dots) {
        painter.setPen(pen(run.personalBest ? kBestColour : kRunColour, lineWidth));
        painter.drawPoint(at(run.x, run.y));
    }

    painter.setPen(pen(style.foreColour, lineWidth));
    setFontSize(painter, style, 1.5 * style.fontSize);
    const double step = paper ? kPaperLineStep : kScreenLineStep;
    for (int line = kFirstFigureLine; line <= kLastFigureLine; ++line) {
        const QString& text = figures.lines[static_cast<std::size_t>(line)];
        if (text.isEmpty())
            continue;
        // Each line one step below the one before; "(塾平均)" under the school's
        // average points only half a step below them.
        const double steps = line == kLastFigureLine ? kLastFigureLine - 0.5 : line;
        writeAt(painter, kFiguresX * d, n + kFiguresTop * bigD + steps * step * bigD, text);
    }

    if (!figures.keys.empty()) {
        setFontSize(painter, style, style.fontSize);
        painter.setPen(pen(style.foreColour, lineWidth));
        const QRectF area = sheetKeyboardArea(painter, size, bandTop, figures, style);
        const double left = area.left();
        if (!area.isEmpty()) {
            writeAt(painter, left, n + kKeysHeadingY * bigD,
                    QStringLiteral("ミスキー（白 0% ～ 赤 25%以上）"));
            std::vector<KeyPaint> keys;
            for (const KeyFigures& key : figures.keys)
                keys.push_back(keyPaint(key));
            paintKeyboard(painter, area, keys, style.fontFamily);
        }
    }

    if (!figures.bests.empty()) {
        painter.setPen(pen(kBestLineColour, kBestLineWidth * dot));
        for (std::size_t k = 1; k < figures.bests.size(); ++k) {
            const SheetBest& from = figures.bests[k - 1];
            const SheetBest& to = figures.bests[k];
            painter.drawLine(at(from.x, from.y), at(to.x, to.y));
        }
        painter.setPen(pen(style.foreColour, lineWidth));
        setFontSize(painter, style, style.fontSize);
        for (const SheetLabel& label : figures.labels) {
            const QPointF place = at(label.x, label.y);
            writeAt(painter, place.x(), place.y(), label.text);
        }
    }
    painter.restore();
}

bool paintSheetPages(QPainter& painter, QSizeF size, std::span<const SheetFigures> sheets,
                     const SheetStyle& style, const std::function<bool()>& newPage) {
    const std::vector<SheetBand> bands =
        layOutBands(static_cast<int>(sheets.size()), size.height());
    int page = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (bands[i].page != page) {
            page = bands[i].page;
            if (newPage && !newPage())
                return false;
        }
        paintSheet(painter, size, bands[i].top, sheets[i], style);
    }
    return true;
}

bool printStudentSheets(SheetPrinter& printer, const StudentSheets& student) {
    QPainter* painter = printer.beginJob(student.title);
    if (!painter)
        return false;
    const QPaintDevice* page = painter->device();
    const QSizeF size = page ? QSizeF(page->width(), page->height()) : QSizeF();
    const SheetStyle style{SheetSurface::Paper, sheetFontFamily(), 6, Qt::black};
    const bool drawn = paintSheetPages(*painter, size, student.sheets, style,
                                       [&printer] { return printer.newPage(); });
    const bool ended = printer.endJob();
    return drawn && ended;
}

SheetPicture::SheetPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clear();
}

void SheetPicture::clear() {
    if (picture_.size() != size())
        picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture_.fill(Qt::white);
    update();
}

void SheetPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(event->rect(), picture_, event->rect());
}

void SheetPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    clear();
}

} // namespace kavoret::board
