#pragma once
// The few statistics of the lab's report: a share with its 95 % Wilson score interval (sound
// for small counts and for shares near 0 or 1, where the normal interval leaves [0, 1]), and a
// mean with its 95 % interval from the standard error.
#include <cstddef>
#include <vector>

namespace lab {

struct Share {
    std::size_t hits = 0, total = 0;
    double value = 0, low = 0, high = 0;  // 0 when total is 0
};
Share WilsonShare(std::size_t hits, std::size_t total);

struct Mean {
    std::size_t count = 0;
    double value = 0, low = 0, high = 0;
};
Mean MeanWithInterval(const std::vector<double>& values);

// The middle value (the lower middle of an even count); 0 when there are none.
double Median(std::vector<double> values);

} // namespace lab
