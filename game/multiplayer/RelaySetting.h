#pragma once
// Where the multiplayer relay is: `--relay HOST:PORT`, else the ARMORFALL_RELAY variable, else
// "relay" in network-settings.json of the data folder; with none of them the game hosts a relay
// inside its own process on the default port. Read once per run by whoever starts the
// multiplayer service (the headless match, the window).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mp {

inline constexpr std::uint16_t DefaultRelayPort = 5055;
inline constexpr const char* RelayEnvironmentVariable = "ARMORFALL_RELAY";
inline constexpr const char* NetworkSettingsFile = "network-settings.json";

struct RelayAddress {
    std::string host;
    std::uint16_t port = DefaultRelayPort;
    std::string Text() const;
};

// "HOST:PORT", "HOST" (the default port) or "[v6]:PORT"; nothing, with `error` set, for
// anything else (an empty host, a port outside 1..65535, spaces or control characters).
std::optional<RelayAddress> ParseRelayAddress(const std::string& text, std::string& error);

struct RelaySetting {
    std::optional<RelayAddress> relay;  // none: host one in this process
    std::string source;                 // "--relay", "ARMORFALL_RELAY", the file's path
};

// The setting from the option (empty when not given), the environment and the data folder's
// settings file, in that order. Throws std::invalid_argument naming the source and the fault
// when the first one present does not parse (or the file is not a JSON object with a string).
RelaySetting ResolveRelaySetting(const std::string& option, const std::filesystem::path& dataFolder);

}  // namespace mp
