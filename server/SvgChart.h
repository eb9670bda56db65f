#pragma once

#include <QString>
#include <optional>
#include <vector>

// Line charts drawn by the server as inline SVG, so a page shows them without
// any script or library from outside.
namespace kavoret::server::svg {

struct Series {
    QString name;   // shown in the legend, escaped
    QString colour; // an SVG colour such as "#1d4f9e"
    // One value per x position; a missing value breaks the line.
    std::vector<std::optional<double>> values;
};

struct LineChart {
    QString title;                // the chart's accessible name
    std::vector<QString> xLabels; // one per x position
    std::vector<Series> series;
    int width = 640;
    int height = 220;
};

// The y axis runs from 0 to a round value at or above the largest value; at
// most eight x labels are written, evenly spread. A chart without any value
// says so in its middle.
QString lineChart(const LineChart& chart);

// The smallest of 1, 2, 2.5, 5 times a power of ten at or above value (1 for
// value 0 or less).
double roundCeiling(double value);

} // namespace kavoret::server::svg
