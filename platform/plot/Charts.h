#pragma once
// The chart kinds of the lab's report, each drawn onto a fresh Canvas with a title, labelled
// axes with round ticks, and values written where a reader looks for them: bars (with 95 %
// intervals and a reference line, e.g. an even 50 %), a histogram with its median marked, and
// labelled points with intervals (a value against a price).
#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"

namespace af::plot {

struct Bar {
    std::string label;
    double value = 0;
    double low = NAN, high = NAN;  // an interval around the value; NaN: none
    std::string note;              // under the label (e.g. "n=120")
    Colour colour{70, 110, 170, 255};
};

struct BarChart {
    std::string title, yLabel;
    std::vector<Bar> bars;
    double yMin = 0, yMax = NAN;  // NaN: from the data
    double reference = NAN;       // a dashed line across, NaN: none
    bool percent = false;         // values are shares: ticks and labels in %
};

struct Histogram {
    std::string title, xLabel, yLabel = "battles";
    std::vector<double> values;
    double binWidth = 1;
    double xMax = NAN;            // values past it go into the last bin, NaN: from the data
    Colour colour{70, 110, 170, 255};
};

struct Point {
    std::string label;
    double x = 0, y = 0;
    double low = NAN, high = NAN;  // along y
    Colour colour{70, 110, 170, 255};
};

struct Scatter {
    std::string title, xLabel, yLabel;
    std::vector<Point> points;
};

Canvas Draw(const BarChart& chart, const Face& face, int width = 900, int height = 420);
Canvas Draw(const Histogram& chart, const Face& face, int width = 900, int height = 380);
Canvas Draw(const Scatter& chart, const Face& face, int width = 900, int height = 460);

// Round tick values covering [lo, hi], about `count` of them.
std::vector<double> NiceTicks(double lo, double hi, int count);

} // namespace af::plot
