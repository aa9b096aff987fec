/*
 * Finds out which relay address to use and checks its form. ResolveRelaySetting takes the first
 * source that supplies text and hands it to ParseRelayAddress, whose error text it rethrows with
 * the source's name in front. A source that is present but malformed therefore stops the lookup
 * instead of falling through to the next one. Text turns a parsed address back into a form the
 * parser accepts.
 */
#include "game/multiplayer/RelaySetting.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace mp {

std::string RelayAddress::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    // Brackets keep the port's colon apart from those of an IPv6 host: "::1" with port 5055
    // becomes "[::1]:5055".
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<RelayAddress> ParseRelayAddress(const std::string& text, std::string& error) {
    // Taken as unsigned char so that bytes above 0x7f do not turn negative and fail the comparison
    // with a space.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) {
            error = "'" + text + "' holds a space or a control character";
            return std::nullopt;
        }
    RelayAddress address;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = "'" + text + "': an IPv6 address needs its closing ']'";
            return std::nullopt;
        }
        // For "[::1]:7000" the bracket closes at index 4, so the host is the three characters
        // "::1" and the port text starts at index 6. "[]" gives an empty host, which the shared
        // check further down rejects.
        address.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "'" + text + "': expected ':PORT' after the address";
                return std::nullopt;
            }
            portText = text.substr(close + 2);
            if (portText.empty()) {
                error = "'" + text + "': no port after ':'";
                return std::nullopt;
            }
        }
    } else {
        const auto colon = text.rfind(':');
        // The first and last colon differ only when there are several, and then the port could not
        // be told from the last group of an unbracketed IPv6 address.
        if (colon != std::string::npos && text.find(':') != colon) {
            error = "'" + text + "': write an IPv6 address as [ADDRESS]:PORT";
            return std::nullopt;
        }
        // Without a colon the position is npos, and substr then takes the whole text as the host.
        address.host = text.substr(0, colon);
        if (colon != std::string::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) {
                error = "'" + text + "': no port after ':'";
                return std::nullopt;
            }
        }
    }
    if (address.host.empty()) {
        error = "'" + text + "' names no host (expected HOST:PORT)";
        return std::nullopt;
    }
    // No port text means none was given, so the address keeps DefaultRelayPort.
    if (!portText.empty()) {
        unsigned value = 0;
        const char* end = portText.data() + portText.size();
        const auto [stop, fault] = std::from_chars(portText.data(), end, value);
        // Comparing stop with end rejects trailing characters, as in "80x". The range is checked
        // before the cast to 16 bits, where 70000 would wrap to 4464.
        if (fault != std::errc{} || stop != end || value < 1 || value > 65535) {
            error = "'" + text + "': the port must be a number from 1 to 65535";
            return std::nullopt;
        }
        address.port = static_cast<std::uint16_t>(value);
    }
    return address;
}

RelaySetting ResolveRelaySetting(const std::string& option, const std::filesystem::path& dataFolder) {
    auto parse = [](const std::string& text, const std::string& source) {
        std::string error;
        auto address = ParseRelayAddress(text, error);
        if (!address) throw std::invalid_argument(source + ": " + error);
        return RelaySetting{address, source};
    };
    if (!option.empty()) return parse(option, "--relay");
    // A variable set to an empty string counts as not set, and the settings file is tried next.
    if (const char* env = std::getenv(RelayEnvironmentVariable); env && *env) return parse(env, RelayEnvironmentVariable);
    const std::filesystem::path file = dataFolder / NetworkSettingsFile;
    std::ifstream in(file);
    // A file that cannot be opened is treated as no setting, not as an error; only one that opens
    // and has bad content throws.
    if (!in) return RelaySetting{std::nullopt, {}};
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::invalid_argument(file.string() + ": not JSON: " + e.what());
    }
    if (!j.is_object()) throw std::invalid_argument(file.string() + ": expected a JSON object");
    if (!j.contains("relay")) return RelaySetting{std::nullopt, {}};
    if (!j["relay"].is_string()) throw std::invalid_argument(file.string() + ": relay: expected a string \"HOST:PORT\"");
    const std::string text = j["relay"].get<std::string>();
    if (text.empty()) return RelaySetting{std::nullopt, {}};
    return parse(text, file.string() + ": relay");
}

}  // namespace mp
