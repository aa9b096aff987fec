#pragma once
// The relay's settings as ONE table: each row is both a command-line option (`--max-rooms N`)
// and a key of the configuration file (`max-rooms = N`), with its bounds, its help line and
// where its value lands in RelayServerSettings. armorfall-relay's main, --help, --print-config,
// --check-config and the package's relay.conf all come from this table, so an option and its
// key cannot drift apart. A new limit is one more row in RelayOptions.cpp.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netservice/RelayServer.h"

namespace relay {

using Settings = af::net::RelayServerSettings;

struct Option {
    std::string name;         // "max-rooms": --max-rooms on the command line, max-rooms in the file
    std::string placeholder;  // "N", "ADDRESS": what --help shows after the option
    std::string help;
    long min = 0;             // a number's bounds; for an address, the lengths allowed
    long max = 0;
    // Checks the text and stores it; false with the reason (the caller adds where it was).
    std::function<bool(Settings&, std::string_view value, std::string& error)> set;
    // The setting's value as the file and --help write it.
    std::function<std::string(const Settings&)> get;
};

const std::vector<Option>& Options();
const Option* FindOption(std::string_view name);

// A configuration file: "key = value" lines; blank lines and text after '#' are ignored.
// Every fault is reported as "SOURCE:LINE: KEY: what is wrong" (one line each); false when
// there was any, and then `settings` may be half-applied and must not be used.
inline constexpr std::size_t MaxConfigBytes = 64 * 1024;
bool ParseConfig(std::string_view text, std::string_view source, Settings& settings, std::string& errors);
// Reads FILE (a regular file of at most MaxConfigBytes) and parses it.
bool ReadConfig(const std::filesystem::path& file, Settings& settings, std::string& errors);

// What the command line asks for.
struct CommandLine {
    enum class Action { Serve, Help, Version, CheckConfig, PrintConfig };
    Action action = Action::Serve;
    std::filesystem::path configFile;  // --config FILE or --check-config FILE
    Settings settings;                 // the file's values, then the options on top
};

// Reads argv. The file named by --config is applied first, so an option given on the command
// line wins over the file wherever it stands. False with the message; `usage` is true when the
// command line itself was wrong (exit 2) and false when the file was (exit 78).
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error, bool& usage);

std::string HelpText();
// A complete configuration file: every key with its help, bounds and the value in `settings`.
std::string ConfigText(const Settings& settings);

} // namespace relay
