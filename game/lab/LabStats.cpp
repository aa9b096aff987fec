/*
 * Computes report figures from raw counts and samples. Each function depends on its arguments
 * alone, and empty input gives a value of zero.
 */
#include "LabStats.h"

#include <algorithm>
#include <cmath>

namespace lab {
namespace {
constexpr double Z = 1.959963984540054;  // the 97.5 % point of the normal distribution
}

Share WilsonShare(std::size_t hits, std::size_t total) {
    Share s;
    s.hits = hits;
    s.total = total;
    if (total == 0) return s;
    const double n = static_cast<double>(total), p = static_cast<double>(hits) / n;
    const double z2 = Z * Z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = Z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    s.value = p;
    s.low = std::max(0.0, centre - half);
    s.high = std::min(1.0, centre + half);
    return s;
}

Mean MeanWithInterval(const std::vector<double>& values) {
    Mean m;
    m.count = values.size();
    if (values.empty()) return m;
    double sum = 0;
    for (double v : values) sum += v;
    m.value = sum / values.size();
    double squares = 0;
    for (double v : values) squares += (v - m.value) * (v - m.value);
    // The sample deviation divides by count - 1, so a single value gets an interval of no width.
    const double sd = values.size() > 1 ? std::sqrt(squares / (values.size() - 1)) : 0;
    const double half = Z * sd / std::sqrt(static_cast<double>(values.size()));
    m.low = m.value - half;
    m.high = m.value + half;
    return m;
}

// Works on a copy because nth_element reorders it. Four values give mid 1, the second smallest.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = (values.size() - 1) / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    return values[mid];
}

} // namespace lab
