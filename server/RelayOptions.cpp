/*
 * Keeps the relay's settings in one table of options, each row with its name, help, range, a
 * setter that checks text and a getter that prints the value. ParseConfig and ParseCommandLine
 * look rows up by name and call the setter; HelpText and ConfigText walk the table and call the
 * getter, so a new row appears in all four. A command line is read in full first, then its
 * configuration file is applied, then its options, which is why options win over the file. Faults
 * come back as text, and settings are meant for use only after a true result.
 */
#include "server/RelayOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace relay {
namespace {

// The '\r' lets files with CRLF line ends parse. The line feed is not in the list because
// ParseConfig has already split on it.
std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\r\f\v";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The second search cannot fail, since a non-blank character was found: in " a b " it gives
    // index 3, so 3 characters from index 1.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Takes the whole text or nothing: "12ab", " 12", "+12" and numbers too large for a long are all
// refused. `out` is written only on success.
bool ReadWholeNumber(std::string_view text, long min, long max, long& out, std::string& error) {
    long value = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || code != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        error = "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got '" +
                std::string(text) + "'";
        return false;
    }
    out = value;
    return true;
}

// A host name or an IPv4 address; the relay resolves names when it binds. ENet listens on IPv4 only.
bool ValidBindAddress(std::string_view text, long maxLength, std::string& error) {
    in_addr ignored;
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    if (inet_pton(AF_INET, copy.c_str(), &ignored) == 1) return true;
    // Caught apart from the general case so that someone who gives an IPv6 address is told why it
    // cannot work.
    if (text.find(':') != std::string_view::npos) {
        error = "expects an IPv4 address or a host name (the relay listens on IPv4 only), got '" + copy + "'";
        return false;
    }
    // The length is tested first: for an empty text, front() must not be called.
    bool nameLike = !text.empty() && static_cast<long>(text.size()) <= maxLength &&
                    text.front() != '-' && text.front() != '.' &&
                    std::all_of(text.begin(), text.end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '-' || c == '.';
                    });
    // A dotted string of digits that inet_pton refused is a mistyped address, not a name.
    bool digitsOnly = std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!nameLike || digitsOnly) {
        error = "expects an IPv4 address (e.g. 0.0.0.0 for every interface) or a host name, got '" + copy + "'";
        return false;
    }
    return true;
}

// A row for an int field of the relay's limits.
Option Limit(const char* name, const char* help, long min, long max, int af::net::RelaySettings::*field) {
    // The placeholder "N" is also what makes Bounds show the range.
    Option o{name, "N", help, min, max, nullptr, nullptr};
    // The range is captured from the same arguments as the row's, so help and check cannot differ.
    // The cast to int is exact as long as `max` fits an int; the largest passed below is 64 << 20,
    // or 67108864.
    o.set = [field, min, max](Settings& s, std::string_view text, std::string& error) {
        long v = 0;
        if (!ReadWholeNumber(text, min, max, v, error)) return false;
        s.relay.*field = static_cast<int>(v);
        return true;
    };
    o.get = [field](const Settings& s) { return std::to_string(s.relay.*field); };
    return o;
}

// The order of the rows is the order in which the help text and the printed configuration list
// them.
std::vector<Option> BuildTable() {
    using R = af::net::RelaySettings;
    std::vector<Option> t;
    // In rows built by hand the range stands twice: here for the help text, and in the setter,
    // which enforces it. Change both together.
    Option port{"port", "N", "UDP port to listen on, 0 for any free one", 0, 65535, nullptr, nullptr};
    port.set = [](Settings& s, std::string_view text, std::string& error) {
        long v = 0;
        if (!ReadWholeNumber(text, 0, 65535, v, error)) return false;
        // The range check above makes the narrowing exact.
        s.port = static_cast<std::uint16_t>(v);
        return true;
    };
    port.get = [](const Settings& s) { return std::to_string(s.port); };
    t.push_back(port);

    // For this row 1 and 253 are lengths, not values. Its placeholder is not "N", so Bounds leaves
    // them out of the help.
    Option bind{"bind", "ADDRESS", "IPv4 address or host name to listen on, 0.0.0.0 for every interface", 1, 253, nullptr, nullptr};
    bind.set = [](Settings& s, std::string_view text, std::string& error) {
        if (!ValidBindAddress(text, 253, error)) return false;
        s.bind = std::string(text);
        return true;
    };
    bind.get = [](const Settings& s) { return s.bind; };
    t.push_back(bind);

    t.push_back(Limit("max-rooms", "rooms this server holds at most", 1, 1000000, &R::maxRooms));
    t.push_back(Limit("max-players", "upper bound of a room's maximum player count", 1, 255, &R::maxPlayersPerRoom));
    t.push_back(Limit("max-peers", "connections at most", 1, 4095, &R::maxPeers));
    t.push_back(Limit("max-message-bytes", "largest client datagram accepted", 64, 1 << 20, &R::maxMessageBytes));
    t.push_back(Limit("max-properties", "keys per room or player property table", 1, 256, &R::maxPropertiesPerTable));
    t.push_back(Limit("max-buffered", "buffered calls in a room's pool (the master's are not counted)", 0, 1 << 20, &R::maxBufferedCallsPerRoom));
    t.push_back(Limit("flood-rate", "messages per second a client may send", 1, 1 << 24, &R::floodMessagesPerSecond));
    t.push_back(Limit("flood-burst", "messages a client may send at once", 1, 1 << 24, &R::floodBurst));
    t.push_back(Limit("stream-batch-ms", "milliseconds a room's state streams are gathered into one packet, 0 for none", 0, 1000,
                      &R::streamBatchMs));
    t.push_back(Limit("max-peers-per-address", "connections from one IP address at most", 1, 4095, &R::maxPeersPerAddress));
    t.push_back(Limit("max-handshakes", "connection handshakes under way at once", 1, 4095, &R::maxHandshakes));
    t.push_back(Limit("max-handshakes-per-address", "connection handshakes under way at once from one IP address", 1, 4095,
                      &R::maxHandshakesPerAddress));
    // Bounds prints such limits in plain digits: 8 << 20 appears as 8388608.
    t.push_back(Limit("room-bytes", "bytes of a room's state (properties, players' properties, objects) at most", 4096, 8 << 20,
                      &R::maxRoomSnapshotBytes));
    t.push_back(Limit("player-bytes", "bytes of one player's properties, objects and buffered calls at most", 1024, 8 << 20,
                      &R::maxPlayerBytes));
    t.push_back(Limit("buffered-bytes", "bytes of buffered calls in a room's pool (the master's are not counted)", 0, 64 << 20,
                      &R::maxBufferedBytesPerRoom));
    t.push_back(Limit("max-buffered-per-player", "buffered calls one player may keep", 0, 1 << 20, &R::maxBufferedCallsPerPlayer));

    // Given in MiB but stored in bytes, so the setter and the getter must convert by the same
    // factor.
    Option total{"total-room-mb", "N", "MiB of all rooms' state and buffered calls together at most", 1, 65536, nullptr, nullptr};
    total.set = [](Settings& s, std::string_view text, std::string& error) {
        long v = 0;
        if (!ReadWholeNumber(text, 1, 65536, v, error)) return false;
        // Widened before the shift: 65536 MiB is 68719476736 bytes, which a 32-bit integer cannot
        // hold.
        s.relay.maxTotalRoomBytes = static_cast<std::int64_t>(v) << 20;
        return true;
    };
    // Rounds down, so a byte count that is not a whole number of MiB is shown as the next lower
    // one.
    total.get = [](const Settings& s) { return std::to_string(s.relay.maxTotalRoomBytes >> 20); };
    t.push_back(total);

    Option idle{"lobby-idle-seconds", "N", "seconds a connection may stay in no room before it is dropped", 1, 86400, nullptr, nullptr};
    idle.set = [](Settings& s, std::string_view text, std::string& error) {
        long v = 0;
        if (!ReadWholeNumber(text, 1, 86400, v, error)) return false;
        // Stored in milliseconds. The upper bound keeps the product within an int: 86400 seconds
        // make 86400000.
        s.relay.lobbyIdleTimeoutMs = static_cast<int>(v) * 1000;
        return true;
    };
    idle.get = [](const Settings& s) { return std::to_string(s.relay.lobbyIdleTimeoutMs / 1000); };
    t.push_back(idle);

    Option status{"status-seconds", "N", "seconds between status lines in the log", 1, 86400, nullptr, nullptr};
    status.set = [](Settings& s, std::string_view text, std::string& error) {
        long v = 0;
        if (!ReadWholeNumber(text, 1, 86400, v, error)) return false;
        s.statusIntervalSeconds = static_cast<int>(v);
        return true;
    };
    status.get = [](const Settings& s) { return std::to_string(s.statusIntervalSeconds); };
    t.push_back(status);
    return t;
}

std::string Bounds(const Option& o) {
    // An empty result tells the callers to print no range.
    if (o.placeholder == "N") return std::to_string(o.min) + ".." + std::to_string(o.max);
    return "";
}

} // namespace

const std::vector<Option>& Options() {
    // Built on the first call and never changed afterwards, so pointers to its rows, as FindOption
    // returns them, stay valid until the program ends.
    static const std::vector<Option> table = BuildTable();
    return table;
}

// Names are matched exactly, upper and lower case included. Null when there is no such option.
const Option* FindOption(std::string_view name) {
    for (const Option& o : Options())
        if (o.name == name) return &o;
    return nullptr;
}

// Goes on after a faulty line so that one run reports every fault. Valid lines are applied even
// when others fail, so after false `settings` is partly changed. Messages are added to `errors`,
// which is not cleared here.
bool ParseConfig(std::string_view text, std::string_view source, Settings& settings, std::string& errors) {
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, int, std::less<>> seenOn;
    bool ok = true;
    // Gives "relay.conf:5: port: reason", or "relay.conf:5: reason" when there is no key to name.
    auto fail = [&](int line, std::string_view key, const std::string& what) {
        errors += std::string(source) + ":" + std::to_string(line) + ": ";
        if (!key.empty()) errors += std::string(key) + ": ";
        errors += what + "\n";
        ok = false;
    };
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; `start` then moves past it
        // and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before any line is skipped, so blank and comment lines keep the numbers in line
        // with an editor's.
        ++lineNumber;
        // Must come before the values are used: ValidBindAddress passes its text on as a C string,
        // which would end at the NUL and hide what follows.
        if (line.find('\0') != std::string_view::npos) {
            fail(lineNumber, "", "a NUL byte: this is not a text file");
            continue;
        }
        // Cut before the '=' is looked for, so "# port = 1" is a comment. It also means that no
        // value can contain a '#'.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        // The first '=' divides the line; any later one belongs to the value.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail(lineNumber, "", "expected 'key = value', got '" + std::string(line) + "'");
            continue;
        }
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        if (key.empty()) {
            fail(lineNumber, "", "a value without a key");
            continue;
        }
        const Option* option = FindOption(key);
        if (!option) {
            fail(lineNumber, key, "unknown key (armorfall-relay --print-config lists them)");
            continue;
        }
        // A repeated key is a fault here, unlike on the command line, and the value set first
        // stays.
        if (auto seen = seenOn.find(key); seen != seenOn.end()) {
            fail(lineNumber, key, "set twice (first on line " + std::to_string(seen->second) + ")");
            continue;
        }
        // Noted before the value is checked, so a second line for the key is reported even when
        // the first was invalid.
        seenOn.emplace(std::string(key), lineNumber);
        std::string error;
        if (!option->set(settings, value, error)) fail(lineNumber, key, error);
    }
    return ok;
}

// Replaces `errors` for faults of the file itself; faults inside it are added by ParseConfig. Each
// message ends with a newline.
bool ReadConfig(const std::filesystem::path& file, Settings& settings, std::string& errors) {
    std::error_code code;
    auto status = std::filesystem::status(file, code);
    if (code || !std::filesystem::exists(status)) {
        // The fixed text serves the case where the status says the file is missing without an
        // error code being set.
        errors = file.string() + ": cannot be read: " + (code ? code.message() : "No such file or directory") + "\n";
        return false;
    }
    // Checked before opening, since opening a pipe could wait for a writer and a device might
    // never end.
    if (!std::filesystem::is_regular_file(status)) {
        errors = file.string() + ": not a regular file\n";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors = file.string() + ": cannot be opened: " + std::generic_category().message(errno) + "\n";
        return false;
    }
    // One byte more than allowed is asked for, so a file that is too large shows itself without
    // being read in full.
    std::string text(MaxConfigBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A file shorter than the buffer ends in eof and fail, which is the normal case here; only
    // bad() means a real read error.
    if (in.bad()) {
        errors = file.string() + ": read error\n";
        return false;
    }
    if (text.size() > MaxConfigBytes) {
        errors = file.string() + ": larger than " + std::to_string(MaxConfigBytes) + " bytes; is this the right file?\n";
        return false;
    }
    return ParseConfig(text, file.string(), settings, errors);
}

// `usage` tells the caller what kind of failure it was: true when the command line itself is
// wrong, false when the configuration file is. `error` carries no final newline.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error, bool& usage) {
    usage = true;
    out = CommandLine{};
    struct Given {
        const Option* option;
        std::string value;
    };
    // Options are looked up now but applied later, so their place relative to --config does not
    // matter: "--port 7000 --config FILE" gives 7000 even when the file sets another port.
    std::vector<Given> given;
    bool haveConfig = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Returns at once: nothing after it is looked at and no file is read, though a fault
            // earlier on the line has already been reported.
            out.action = CommandLine::Action::Help;
            return true;
        }
        if (arg == "--version") {
            out.action = CommandLine::Action::Version;
            return true;
        }
        if (arg == "--print-config") {
            // Goes on reading, because the options and the file decide which values get printed.
            out.action = CommandLine::Action::PrintConfig;
            continue;
        }
        if (!arg.starts_with("--")) {
            error = "unexpected argument '" + std::string(arg) + "' (see --help)";
            return false;
        }
        std::string_view name = arg.substr(2);
        std::string value;
        // Tells "--port=", an empty value for the setter to refuse, from "--port", whose value is
        // the next argument.
        bool inlineValue = false;
        if (size_t equals = name.find('='); equals != std::string_view::npos) {
            // The value is taken first, because `name` is cut on the next line: "port=80" gives
            // "80" and then "port".
            value = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
            inlineValue = true;
        }
        // These two take a file and are not rows of the table, so they cannot be used as keys
        // inside a configuration file.
        const bool isFile = name == "config" || name == "check-config";
        const Option* option = isFile ? nullptr : FindOption(name);
        if (!isFile && !option) {
            error = "unknown option " + std::string(arg) + " (see --help)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "--" + std::string(name) + " needs a value (see --help)";
                return false;
            }
            // The next argument is taken whatever it starts with, so "--port -1" is refused by the
            // range check and not as an unknown option.
            value = argv[++i];
        }
        if (isFile) {
            // Both spellings share one flag, so neither can be repeated or combined with the
            // other.
            if (haveConfig) {
                error = "--config and --check-config name one file, given twice";
                return false;
            }
            haveConfig = true;
            out.configFile = value;
            if (name == "check-config") out.action = CommandLine::Action::CheckConfig;
            continue;
        }
        given.push_back({option, value});
    }
    if (haveConfig) {
        std::string errors;
        if (!ReadConfig(out.configFile, out.settings, errors)) {
            // Only the last newline goes; those between several faults stay, one fault to a line.
            if (!errors.empty() && errors.back() == '\n') errors.pop_back();
            error = errors;
            usage = false;
            return false;
        }
    }
    // Applied in the order given, so when an option is repeated the last one wins. Each value is
    // checked, also those a later one replaces.
    for (const Given& g : given) {
        std::string why;
        if (!g.option->set(out.settings, g.value, why)) {
            error = "--" + g.option->name + " " + why;
            return false;
        }
    }
    return true;
}

std::string HelpText() {
    // The defaults are printed from a fresh Settings through the getters, so the text follows any
    // change to them.
    const Settings defaults;
    std::ostringstream s;
    s << "armorfall-relay: the Armorfall multiplayer relay server (UDP, ENet)\n"
         "\n"
         "Usage: armorfall-relay [--config FILE] [OPTION VALUE]...\n"
         "  or:  armorfall-relay --check-config FILE\n"
         "  or:  armorfall-relay --print-config [OPTION VALUE]...\n"
         "\n"
         "Options (each is also a key of the configuration file, without the dashes):\n";
    for (const Option& o : Options()) {
        std::string left = "  --" + o.name + " " + o.placeholder;
        std::string right = o.help + " (default " + o.get(defaults) + (Bounds(o).empty() ? "" : "; " + Bounds(o)) + ")";
        // Pads to column 26, where the fixed lines further down start their text too: "  --port N"
        // is 10 long and gets 16 spaces. A longer left side, such as that of
        // max-handshakes-per-address at 32, gets a single space.
        s << left << std::string(left.size() < 26 ? 26 - left.size() : 1, ' ') << right << "\n";
    }
    s << "\n"
         "Other options:\n"
         "  --config FILE           read settings from FILE first; options given here win over it\n"
         "  --check-config FILE     check FILE and exit: 0 when it is valid, else 78 with each fault\n"
         "                          as FILE:LINE: KEY: reason\n"
         "  --print-config          print a configuration file with every key and its value\n"
         "  --version               print the version\n"
         "  --help                  this text\n"
         "\n"
         "A configuration file holds one 'key = value' per line; '#' starts a comment.\n"
         "Stops cleanly on SIGTERM or SIGINT. Logs go to stderr (to the journal under systemd,\n"
         "with each line's priority); the first line names the address and port.\n";
    return s.str();
}

// The result can be read back by ParseConfig, which holds as long as every getter prints text its
// own setter accepts.
std::string ConfigText(const Settings& settings) {
    const Settings defaults;
    std::ostringstream s;
    s << "# armorfall-relay configuration: one 'key = value' per line, '#' starts a comment.\n"
         "# Each key is also a command-line option (--key VALUE), which wins over this file.\n"
         "# Check a change with: armorfall-relay --check-config FILE\n";
    for (const Option& o : Options()) {
        // Help, default and range go on a comment line, which ParseConfig drops; only the "key =
        // value" line below it counts.
        s << "\n# " << o.help << " (default " << o.get(defaults);
        if (!Bounds(o).empty()) s << "; " << Bounds(o);
        s << ")\n" << o.name << " = " << o.get(settings) << "\n";
    }
    return s.str();
}

} // namespace relay
