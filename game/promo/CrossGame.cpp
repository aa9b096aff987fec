/*
 * Turns a downloaded-style text list into promotion entries and builds an app store link from an
 * entry's bundle. ParsePromotionList handles the text line by line, and a line that fails a check
 * is logged and dropped without affecting the rest. Entries keep the order of their lines.
 */
#include "game/promo/CrossGame.h"

#include <cctype>

#include "platform/engine/Log.h"
#include "platform/web/WebClient.h"

std::string CrossGame::GetUrl() const { return "market://details?id=" + Vex::Utils::EscapeQueryValue(bundle); }

namespace Vex::Utils {

bool IsPackageIdentifier(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int parts = 0;
    // True at the start and after each dot, while a part still needs its first letter. A dot met
    // in this state means an empty part, so ".a.b" and "a..b" both fail.
    bool atStart = true;
    for (char c : id) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '.') {
            if (atStart) return false;
            atStart = true;
            continue;
        }
        if (atStart) {
            // The 0x7f test keeps the answer to ASCII even where the current locale counts higher
            // bytes as letters.
            if (!std::isalpha(u) || u > 0x7f) return false;
            ++parts;
            atStart = false;
        } else if (!(std::isalnum(u) || c == '_') || u > 0x7f) {
            return false;
        }
    }
    // A trailing dot leaves atStart set and fails. "com.game" has two parts and passes, "game" has
    // one and does not.
    return !atStart && parts >= 2;
}

std::string EscapeQueryValue(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80) {
            out += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: '&' is 0x26 and
            // becomes "%26". The unsigned copy matters, since a negative char would index outside
            // the digits.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::vector<CrossGame> ParsePromotionList(std::string_view text) {
    std::vector<CrossGame> games;
    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        auto drop = [&](const std::string& why) {
            af::Log::Warning("promotion list: line " + std::to_string(lineNumber) + " dropped: " + why);
        };
        if (line.size() > MaxPromotionLine) {
            drop("longer than " + std::to_string(MaxPromotionLine) + " characters");
            continue;
        }
        std::vector<std::string> fields;
        size_t from = 0;
        for (;;) {
            // Either separator ends a field, and a line may mix them.
            const size_t cut = line.find_first_of(";,", from);
            std::string_view field = line.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
            while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) field.remove_prefix(1);
            while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back()))) field.remove_suffix(1);
            // Empty fields are kept so that later ones hold their position: "a;;b" yields three
            // fields, the second of them empty.
            fields.emplace_back(field);
            if (cut == std::string_view::npos) break;
            from = cut + 1;
        }
        if (fields.size() < 2) {
            drop("fewer than two fields");
            continue;
        }
        if (!af::WebClient::IsFetchableUrl(fields[0])) {
            drop("the picture's address is not an http or https address");
            continue;
        }
        if (!IsPackageIdentifier(fields[1])) {
            // Only the first 64 characters are quoted, which bounds the length of the log line.
            drop("\"" + fields[1].substr(0, 64) + "\" is not a package identifier");
            continue;
        }
        // Tested after the other checks, so dropped lines use up none of the limit. Reading goes
        // on past it, and each further valid line is logged as dropped.
        if (games.size() == MaxPromotionEntries) {
            drop("the list has more than " + std::to_string(MaxPromotionEntries) + " entries");
            continue;
        }
        // The third field is optional and becomes an empty string when absent; fields beyond it
        // are ignored.
        games.push_back(CrossGame{fields[0], fields[1], fields.size() > 2 ? fields[2] : std::string()});
    }
    return games;
}

} // namespace Vex::Utils
