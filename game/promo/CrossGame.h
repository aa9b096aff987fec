#pragma once
// The promotion list: which of the publisher's other applications to advertise, one per line of
// a small downloaded text ("image address;package identifier[;other id]", "," also separates).
// The list comes from a server, so every line is checked: a line without two fields, with a
// package identifier that is not one, or with an image address that is not http(s) is dropped
// and logged. The store link escapes the identifier.
#include <string>
#include <string_view>
#include <vector>

struct CrossGame {
    std::string img;     // address of the banner picture
    std::string bundle;  // the promoted application's package identifier
    std::string iosId;   // another platform's identifier; kept, not used

    // "market://details?id=<bundle>", the identifier escaped.
    std::string GetUrl() const;
};

namespace Vex::Utils {

inline constexpr std::size_t MaxPromotionEntries = 100;
inline constexpr std::size_t MaxPromotionLine = 2048;

// Letters, digits and underscores in at least two dot-separated parts, each starting with a
// letter, at most 255 characters: the form a store accepts.
bool IsPackageIdentifier(std::string_view id);
// Percent-escapes everything but letters, digits and "-._~".
std::string EscapeQueryValue(std::string_view value);
// The entries of a list text, in order; bad lines dropped (and logged), at most
// MaxPromotionEntries kept.
std::vector<CrossGame> ParsePromotionList(std::string_view text);

} // namespace Vex::Utils
