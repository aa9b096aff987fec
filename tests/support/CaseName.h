#pragma once
// Readable names for parameterised test cases (a generator's return value must be letters,
// digits and '_'), so a case in the CTest list says what it is rather than its index.
#include <charconv>
#include <string>
#include <string_view>

namespace af::test {

// "too few heights" -> "too_few_heights", "--seed -1" -> "seed_1"; nothing left -> "empty".
inline std::string CaseName(std::string_view text) {
    std::string out;
    bool gap = false;
    for (const char c : text) {
        const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!word) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += c;
    }
    return out.empty() ? "empty" : out;
}

// 2.5 -> "2_5", -5 -> "minus5", 0.1 -> "0_1".
inline std::string NumberName(float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string out;
    for (const char* p = buffer; p != end; ++p) out += *p == '-' ? std::string("minus") : *p == '.' ? "_" : std::string(1, *p);
    return out;
}

} // namespace af::test
