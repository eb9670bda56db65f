#include "SvgChart.h"

#include "Pages.h"

#include <algorithm>
#include <cmath>

namespace kavoret::server::svg {

namespace {

constexpr double kLeft = 46;
constexpr double kRight = 24; // room for the last x label
constexpr double kTop = 10;
constexpr double kBottom = 40; // x labels and the legend
constexpr int kGridLines = 4;
constexpr std::size_t kMaxXLabels = 8;
constexpr std::size_t kMaxDots = 40;

QString number(double value) {
    // Coordinates with one decimal are precise enough and keep the page small.
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text;
}

QString tickText(double value) {
    return value == std::floor(value) ? QString::number(static_cast<qint64>(value))
                                      : QString::number(value, 'g', 4);
}

} // namespace

double roundCeiling(double value) {
    if (!(value > 0) || !std::isfinite(value))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (step * power >= value * (1 - 1e-12))
            return step * power;
    }
    return 10 * power;
}

QString lineChart(const LineChart& chart) {
    const double width = std::max(chart.width, 120);
    const double height = std::max(chart.height, 100);
    const double plotWidth = width - kLeft - kRight;
    const double plotHeight = height - kTop - kBottom;
    const std::size_t count = chart.xLabels.size();

    double largest = 0;
    bool anyValue = false;
    for (const Series& series : chart.series) {
        for (const std::optional<double>& value : series.values) {
            if (value && std::isfinite(*value)) {
                anyValue = true;
                largest = std::max(largest, *value);
            }
        }
    }
    const double top = roundCeiling(largest);
    const auto xAt = [&](std::size_t index) {
        return count <= 1 ? kLeft + plotWidth / 2
                          : kLeft + plotWidth * static_cast<double>(index) /
                                        static_cast<double>(count - 1);
    };
    const auto yAt = [&](double value) {
        return kTop + plotHeight * (1 - std::clamp(value, 0.0, top) / top);
    };

    QString svg;
    svg.reserve(4096);
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 "
                          "%1 %2\" role=\"img\" aria-label=\"%3\">")
               .arg(number(width), number(height), pages::escaped(chart.title));
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#ffffff\" "
                          "stroke=\"#c9d2e3\"/>")
               .arg(number(kLeft), number(kTop), number(plotWidth), number(plotHeight));
    // Grid lines with their values on the left.
    for (int line = 0; line <= kGridLines; ++line) {
        const double value = top * line / kGridLines;
        const double y = yAt(value);
        if (line > 0 && line < kGridLines)
            svg +=
                QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#e6ebf3\"/>")
                    .arg(number(kLeft), number(y), number(kLeft + plotWidth));
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" font-size=\"12\" "
                              "fill=\"#6b7893\">%3</text>")
                   .arg(number(kLeft - 5), number(y + 4), tickText(value));
    }
    // At most kMaxXLabels labels, the last position always among them.
    if (count > 0) {
        const std::size_t step = (count + kMaxXLabels - 1) / kMaxXLabels;
        for (std::size_t index = 0; index < count; ++index) {
            if ((count - 1 - index) % step != 0)
                continue;
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\" font-size=\"12\" "
                                  "fill=\"#6b7893\">%3</text>")
                       .arg(number(xAt(index)), number(kTop + plotHeight + 15),
                            pages::escaped(chart.xLabels[index]));
        }
    }
    if (!anyValue) {
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\" font-size=\"13\" "
                              "fill=\"#6b7893\">記録がありません</text>")
                   .arg(number(kLeft + plotWidth / 2), number(kTop + plotHeight / 2));
    }
    // The lines: a polyline per run of values without a gap, dots on short charts.
    for (const Series& series : chart.series) {
        const QString colour = pages::escaped(series.colour);
        QString points;
        const auto flush = [&] {
            if (!points.isEmpty())
                svg += QStringLiteral("<polyline fill=\"none\" stroke=\"%1\" stroke-width=\"2\" "
                                      "points=\"%2\"/>")
                           .arg(colour, points.trimmed());
            points.clear();
        };
        const std::size_t values = std::min(series.values.size(), count);
        for (std::size_t index = 0; index < values; ++index) {
            const std::optional<double>& value = series.values[index];
            if (!value || !std::isfinite(*value)) {
                flush();
                continue;
            }
            points += number(xAt(index)) + u',' + number(yAt(*value)) + u' ';
            if (count <= kMaxDots)
                svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"2.5\" fill=\"%3\"/>")
                           .arg(number(xAt(index)), number(yAt(*value)), colour);
        }
        flush();
    }
    // The legend under the x labels.
    double x = kLeft;
    const double legendY = height - 8;
    for (const Series& series : chart.series) {
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"14\" height=\"4\" fill=\"%3\"/>"
                              "<text x=\"%4\" y=\"%5\" font-size=\"12\" fill=\"#1d2a44\">%6</text>")
                   .arg(number(x), number(legendY - 5), pages::escaped(series.colour),
                        number(x + 18), number(legendY), pages::escaped(series.name));
        x += 30 + 12 * series.name.size();
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

} // namespace kavoret::server::svg
