/*
 * Draws bar charts, histograms and labelled scatter plots, each onto a new canvas. Each Draw sets
 * the pixel margins in a Frame, settles the axis ranges, and then calls Titles, YAxis and the
 * Frame maps; the ranges have to be final by then, because everything placed through X or Y
 * depends on them. NiceTicks helps to pick the upper end of a y axis taken from the data, and
 * later gives YAxis its grid lines. Drawing order is layering: the grid goes down before the data,
 * and the marks and their texts follow.
 */
#include "Charts.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace af::plot {
namespace {

const Colour Ink{30, 30, 30, 255};
const Colour Grid{225, 225, 225, 255};
const Colour Faint{110, 110, 110, 255};
constexpr float TitleSize = 20, LabelSize = 13, TickSize = 13;

std::string Number(double v, bool percent) {
    char text[32];
    if (percent) {
        std::snprintf(text, sizeof text, "%.0f%%", v * 100);
    } else {
        const double a = std::fabs(v);
        // Decimals shrink as the size grows: 123.4 gives 123, 12.34 gives 12.3 and 1.234 gives
        // 1.23, while whole numbers such as 5 get none. The absolute value is compared, so
        // negative numbers follow the same steps.
        std::snprintf(text, sizeof text, a >= 100 || a == std::floor(a) ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
    }
    return text;
}

// The plotting area inside the margins and the value-to-pixel maps of its axes.
struct Frame {
    float left, top, right, bottom;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    // Linear from x0 at the left edge to x1 at the right; the two must differ, or this divides by
    // zero.
    float X(double v) const { return static_cast<float>(left + (v - x0) / (x1 - x0) * (right - left)); }
    // Pixel rows grow downwards, so y0 lands on bottom and y1 on top. With top 50, bottom 340 and
    // a range of 0 to 1, the value 0.5 falls on row 195.
    float Y(double v) const { return static_cast<float>(bottom - (v - y0) / (y1 - y0) * (bottom - top)); }
};

void Titles(Canvas& c, const Face& f, const std::string& title, const std::string& yLabel, const Frame& fr) {
    c.Text(f, title, 16, 28, TitleSize, Ink);
    c.Text(f, yLabel, 20, (fr.top + fr.bottom) / 2, LabelSize, Faint, Align::Centre, true);
}

void YAxis(Canvas& c, const Face& f, const Frame& fr, bool percent) {
    for (double t : NiceTicks(fr.y0, fr.y1, 6)) {
        const float y = fr.Y(t);
        c.Line(fr.left, y, fr.right, y, Grid);
        c.Text(f, Number(t, percent), fr.left - 6, y + 5, TickSize, Faint, Align::Right);
    }
    // The axes come after the grid, so the dark lower axis covers the grid line of a tick at y0.
    c.Line(fr.left, fr.top, fr.left, fr.bottom, Ink);
    c.Line(fr.left, fr.bottom, fr.right, fr.bottom, Ink);
}

void Dashed(Canvas& c, float x0, float x1, float y, Colour colour) {
    // Each dash is 7 px in a period of 12, which leaves gaps of 5; min cuts the last dash off at
    // x1.
    for (float x = x0; x < x1; x += 12) c.Line(x, y, std::min(x + 7, x1), y, colour, 1.5f);
}

} // namespace

// Takes the smallest step of the form 1, 2, 2.5, 5 or 10 times a power of ten that is not below
// the raw step. For 0 to 1 with count 6, raw is 0.167, the exponent -1 and the mantissa 2, so the
// step is 0.2 and the ticks run 0, 0.2 up to 1.
std::vector<double> NiceTicks(double lo, double hi, int count) {
    // The negated comparison also catches NaN. Empty, reversed and infinite ranges give the single
    // tick lo.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return {lo};
    const double raw = (hi - lo) / std::max(count, 1);
    const int exponent = static_cast<int>(std::floor(std::log10(raw)));
    double mantissa = 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * std::pow(10, exponent) >= raw * (1 - 1e-12)) {
            mantissa = m;
            break;
        }
    // k * mantissa is exact; one division (or multiplication) by a power of ten then gives the
    // nearest double to the round number, where summing steps would drift (0.6000000000000001).
    const double scale = std::pow(10, std::abs(exponent));
    auto value = [&](long k) { return exponent < 0 ? k * mantissa / scale : k * mantissa * scale; };
    const double step = value(1);
    std::vector<double> ticks;
    // Ticks are whole multiples of the step, counted by k. The small tolerances keep a tick that
    // sits on lo or hi when rounding has pushed it just outside.
    for (long k = static_cast<long>(std::ceil(lo / step - 1e-9)); value(k) <= hi + step * 1e-9; ++k) ticks.push_back(value(k));
    return ticks;
}

Canvas Draw(const BarChart& chart, const Face& f, int width, int height) {
    Canvas c(width, height);
    Frame fr{70, 50, static_cast<float>(width - 20), static_cast<float>(height - 80)};
    double top = chart.yMax;
    if (!std::isfinite(top)) {
        top = 0;
        for (const Bar& b : chart.bars) top = std::max({top, b.value, std::isfinite(b.high) ? b.high : 0.0});
        if (std::isfinite(chart.reference)) top = std::max(top, chart.reference);
        const auto ticks = NiceTicks(chart.yMin, top * 1.1 + 1e-9, 6);
        // Leaves at least 5 % of air above the highest value. A top of 0.95 ends at the tick 1.0;
        // a top of 0.62 has its last tick at 0.6, so 0.651 wins.
        top = ticks.empty() ? top : std::max(ticks.back(), top * 1.05);
    }
    fr.y0 = chart.yMin;
    // Keeps y1 above y0, which both the division in Frame::Y and the clamps below require.
    fr.y1 = top > chart.yMin ? top : chart.yMin + 1;
    fr.x0 = 0;
    fr.x1 = std::max<double>(chart.bars.size(), 1);
    Titles(c, f, chart.title, chart.yLabel, fr);
    YAxis(c, f, fr, chart.percent);
    const float slot = (fr.right - fr.left) / static_cast<float>(std::max<size_t>(chart.bars.size(), 1));
    const float labelSize = slot < 60 ? 11 : TickSize;
    // Labels wider than their slot take two rows, every other one lower.
    bool staggered = false;
    for (const Bar& b : chart.bars) staggered = staggered || f.Width(b.label, labelSize) > slot * 0.95f;
    for (size_t i = 0; i < chart.bars.size(); ++i) {
        const Bar& b = chart.bars[i];
        // The bar fills the middle 64 % of its slot, with 18 % free on either side: a slot of 100
        // px holds a 64 px bar starting at 18.
        const float x = fr.left + slot * i + slot * 0.18f, w = slot * 0.64f;
        // Clamping keeps the bar inside the plot when yMax is fixed lower than the value; the
        // number written above it is still the real one.
        const float y = fr.Y(std::clamp(b.value, fr.y0, fr.y1));
        c.Fill(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(fr.bottom - y), b.colour);
        const float mid = x + w / 2;
        float valueY = y - 6;
        if (std::isfinite(b.low) && std::isfinite(b.high)) {
            const float lo = fr.Y(std::clamp(b.low, fr.y0, fr.y1)), hi = fr.Y(std::clamp(b.high, fr.y0, fr.y1));
            c.Line(mid, lo, mid, hi, Ink, 1.5f);
            c.Line(mid - w * 0.15f, lo, mid + w * 0.15f, lo, Ink, 1.5f);
            c.Line(mid - w * 0.15f, hi, mid + w * 0.15f, hi, Ink, 1.5f);
            // The value moves above the upper whisker when that reaches higher than the bar.
            valueY = std::min(valueY, hi - 6);
        }
        c.Text(f, Number(b.value, chart.percent), mid, valueY, TickSize, Ink, Align::Centre);
        // Odd bars drop by 26 px, which clears the label of an even bar at 18 and its note at 30;
        // the odd ones then sit at 44 and 56, within the bottom margin of 80.
        const float row = staggered && i % 2 ? 26 : 0;
        c.Text(f, b.label, mid, fr.bottom + 18 + row, labelSize, Ink, Align::Centre);
        if (!b.note.empty()) c.Text(f, b.note, mid, fr.bottom + 18 + row + 12, 10, Faint, Align::Centre);
    }
    if (std::isfinite(chart.reference)) Dashed(c, fr.left, fr.right, fr.Y(chart.reference), {200, 60, 60, 255});
    return c;
}

Canvas Draw(const Histogram& chart, const Face& f, int width, int height) {
    Canvas c(width, height);
    Frame fr{70, 50, static_cast<float>(width - 20), static_cast<float>(height - 60)};
    double top = chart.xMax;
    if (!std::isfinite(top)) {
        top = chart.binWidth;
        for (double v : chart.values) top = std::max(top, v);
    }
    const double bin = chart.binWidth > 0 ? chart.binWidth : 1;
    // The tolerance stops a rounding error in the division from opening an extra empty bin. A top
    // of 9.5 with bins of 2 gives 5 bins.
    const size_t bins = std::max<size_t>(1, static_cast<size_t>(std::ceil(top / bin - 1e-9)));
    std::vector<int> counts(bins, 0);
    // Non-finite values are left out and negative ones count in the first bin. With 5 bins of
    // width 2, the value 10 would index bin 5, so min puts it into bin 4.
    for (double v : chart.values)
        if (std::isfinite(v)) counts[std::min(bins - 1, static_cast<size_t>(std::max(v, 0.0) / bin))]++;
    fr.x0 = 0;
    fr.x1 = bins * bin;
    fr.y0 = 0;
    const int most = counts.empty() ? 1 : *std::max_element(counts.begin(), counts.end());
    // The added 1 keeps the range positive when there are no values. Since the range starts at 0,
    // there is at least the tick 0 and back() below has an element.
    const auto ticks = NiceTicks(0, most * 1.1 + 1, 5);
    fr.y1 = std::max(ticks.back(), most * 1.05);
    Titles(c, f, chart.title, chart.yLabel, fr);
    YAxis(c, f, fr, false);
    for (size_t i = 0; i < bins; ++i) {
        const float x0 = fr.X(i * bin), x1 = fr.X((i + 1) * bin);
        const float y = fr.Y(counts[i]);
        // Starting one pixel later and ending with the bin leaves a thin gap between neighbours;
        // max keeps very narrow bins one pixel wide.
        c.Fill(static_cast<int>(x0) + 1, static_cast<int>(y), std::max(1, static_cast<int>(x1 - x0) - 1),
               static_cast<int>(fr.bottom - y), chart.colour);
    }
    for (double t : NiceTicks(0, fr.x1, 10))
        c.Text(f, Number(t, false), fr.X(t), fr.bottom + 18, TickSize, Faint, Align::Centre);
    c.Text(f, chart.xLabel, (fr.left + fr.right) / 2, fr.bottom + 40, LabelSize, Faint, Align::Centre);
    std::vector<double> sorted;
    for (double v : chart.values)
        if (std::isfinite(v)) sorted.push_back(v);
    if (!sorted.empty()) {
        std::sort(sorted.begin(), sorted.end());
        // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
        const double median = sorted[sorted.size() / 2];
        // A median beyond the axis is drawn at the right edge, while its text gives the true
        // number.
        const float x = fr.X(std::min(median, fr.x1));
        c.Line(x, fr.top, x, fr.bottom, {200, 60, 60, 255}, 2);
        c.Text(f, "median " + Number(median, false), x + 6, fr.top + 14, TickSize, {200, 60, 60, 255});
    }
    return c;
}

Canvas Draw(const Scatter& chart, const Face& f, int width, int height) {
    Canvas c(width, height);
    Frame fr{70, 50, static_cast<float>(width - 30), static_cast<float>(height - 60)};
    // The x limits start inverted, so the first point sets both; yHi starts at 0 because the y
    // axis does.
    double xLo = std::numeric_limits<double>::max(), xHi = -xLo, yHi = 0;
    for (const Point& p : chart.points) {
        xLo = std::min(xLo, p.x);
        xHi = std::max(xHi, p.x);
        yHi = std::max({yHi, p.y, std::isfinite(p.high) ? p.high : 0.0});
    }
    if (chart.points.empty()) xLo = 0, xHi = 1;
    // The floor of 1 gives a single point, or several at the same x, an axis of non-zero length.
    // Points from 10 to 110 get a pad of 8, so the axis runs from 0 to 118.
    const double pad = std::max((xHi - xLo) * 0.08, 1.0);
    fr.x0 = std::min(0.0, xLo - pad);
    fr.x1 = xHi + pad;
    fr.y0 = 0;
    const auto yTicks = NiceTicks(0, yHi * 1.1 + 1e-9, 6);
    fr.y1 = std::max(yTicks.back(), yHi * 1.1 + 1e-9);
    Titles(c, f, chart.title, chart.yLabel, fr);
    YAxis(c, f, fr, false);
    for (double t : NiceTicks(fr.x0, fr.x1, 8))
        c.Text(f, Number(t, false), fr.X(t), fr.bottom + 18, TickSize, Faint, Align::Centre);
    c.Text(f, chart.xLabel, (fr.left + fr.right) / 2, fr.bottom + 40, LabelSize, Faint, Align::Centre);
    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> placed;
    auto overlaps = [&](const Box& b) {
        for (const Box& o : placed)
            if (b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1) return true;
        return false;
    };
    // The boxes of all points are entered before the first label is placed, so that a label also
    // avoids points drawn after it.
    for (size_t i = 0; i < chart.points.size(); ++i) {
        const Point& p = chart.points[i];
        const float x = fr.X(p.x), y = fr.Y(p.y);
        placed.push_back({x - 7, y - 7, x + 7, y + 7});
    }
    for (size_t i = 0; i < chart.points.size(); ++i) {
        const Point& p = chart.points[i];
        const float x = fr.X(p.x), y = fr.Y(p.y);
        if (std::isfinite(p.low) && std::isfinite(p.high)) {
            c.Line(x, fr.Y(p.low), x, fr.Y(p.high), p.colour, 1.5f);
            c.Line(x - 5, fr.Y(p.low), x + 5, fr.Y(p.low), p.colour, 1.5f);
            c.Line(x - 5, fr.Y(p.high), x + 5, fr.Y(p.high), p.colour, 1.5f);
        }
        c.Dot(x, y, 6, p.colour);
        // The first place near the point where the label covers no other label or point.
        const float w = f.Width(p.label, TickSize);
        // This spot, to the right and unshifted, stays in use when each of the 14 candidates below
        // is rejected.
        Box chosen{x + 10, y - 9, x + 10 + w, y + 5};
        bool right = true;
        // Small shifts come first, and at each height the right side is tried before the left. A
        // label box is 14 px high, so one shift just clears a box at the same height.
        for (float shift : {0.0f, 14.0f, -14.0f, 28.0f, -28.0f, 42.0f, -42.0f})
            for (bool r : {true, false}) {
                const Box b = r ? Box{x + 10, y - 9 + shift, x + 10 + w, y + 5 + shift}
                                : Box{x - 10 - w, y - 9 + shift, x - 10, y + 5 + shift};
                // On the left a label must stop at the axis, but on the right it may run over the
                // plot's margin up to the canvas edge.
                if (!overlaps(b) && b.x0 >= fr.left && b.x1 <= static_cast<float>(c.Width())) {
                    chosen = b;
                    right = r;
                    goto found;
                }
            }
    found:
        // Recorded even when it is the fallback, so later labels keep away from it; earlier points
        // therefore have first choice.
        placed.push_back(chosen);
        c.Text(f, p.label, right ? chosen.x0 : chosen.x1, chosen.y1, TickSize, Ink, right ? Align::Left : Align::Right);
    }
    return c;
}

} // namespace af::plot
