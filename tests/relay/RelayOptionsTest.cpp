/*
 * Checks the relay's settings as read from config text and from command-line words, by the exact
 * error strings and the values they leave behind. Parse and RunLine wrap one library call apiece
 * and hand back its success flag, error text and settings together, starting from fresh defaults,
 * so no call sees the result of another. The table from relay::Options() ties the two routes
 * together: its entries are tried both as a key and as an option, and their get functions turn the
 * stored setting back into text for comparison. Tests that need a real file write it into a
 * ScratchFolder first and pass its path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/RelayOptions.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string errors;
    relay::Settings settings;
};

Parsed Parse(const std::string& text) {
    Parsed p;
    // The text is handed over in memory, and the name given beside it is the prefix the expected
    // messages carry, as in "relay.conf:1: port: ...".
    p.ok = relay::ParseConfig(text, "relay.conf", p.settings, p.errors);
    return p;
}

struct Args {
    std::vector<std::string> words;
    // The returned pointers point into the strings held by words, so the Args object must outlive
    // the vector and words must not change while it is in use. Slot 0 holds the program name, as
    // in a real argv, so the words start at index 1.
    std::vector<const char*> Argv() const {
        std::vector<const char*> v{"armorfall-relay"};
        for (const auto& w : words) v.push_back(w.c_str());
        return v;
    }
};

struct CommandOutput {
    bool ok = false;
    // Tells a mistake in the words themselves (true) from a fault in the file they name (false).
    // The tests look at it after a failure.
    bool usage = false;
    std::string error;
    relay::CommandLine line;
};

CommandOutput RunLine(std::vector<std::string> words) {
    // Args is a named local so that its strings live through the ParseCommandLine call; calling
    // Argv on a temporary would leave argv full of dangling pointers.
    Args args{std::move(words)};
    auto argv = args.Argv();
    CommandOutput r;
    r.ok = relay::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), r.line, r.error, r.usage);
    return r;
}

void Write(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes the newlines as they stand, so the file has exactly text.size() bytes,
    // which the size limit test depends on. The stream closes when Write returns, so the content
    // is flushed before a test reads it.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

TEST(RelayConfig, EachFaultNamesTheLineAndTheKey) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"port = 70000", "relay.conf:1: port: expects a whole number from 0 to 65535, got '70000'\n"},
        {"port = -1", "relay.conf:1: port: expects a whole number from 0 to 65535, got '-1'\n"},
        {"port = 5055 6000", "relay.conf:1: port: expects a whole number from 0 to 65535, got '5055 6000'\n"},
        {"port = 99999999999999999999", "relay.conf:1: port: expects a whole number from 0 to 65535, got '99999999999999999999'\n"},
        {"port = 0x10", "relay.conf:1: port: expects a whole number from 0 to 65535, got '0x10'\n"},
        {"max-rooms = ten", "relay.conf:1: max-rooms: expects a whole number from 1 to 1000000, got 'ten'\n"},
        {"max-rooms =", "relay.conf:1: max-rooms: expects a whole number from 1 to 1000000, got ''\n"},
        {"max-peers = 4096", "relay.conf:1: max-peers: expects a whole number from 1 to 4095, got '4096'\n"},
        {"max-message-bytes = 63", "relay.conf:1: max-message-bytes: expects a whole number from 64 to 1048576, got '63'\n"},
        {"max-rom = 5", "relay.conf:1: max-rom: unknown key (armorfall-relay --print-config lists them)\n"},
        {"config = /etc/other.conf", "relay.conf:1: config: unknown key (armorfall-relay --print-config lists them)\n"},
        {"port 5055", "relay.conf:1: expected 'key = value', got 'port 5055'\n"},
        {"= 5055", "relay.conf:1: a value without a key\n"},
        {"\n\nport = 1\n# again\nport = 2\n", "relay.conf:5: port: set twice (first on line 3)\n"},
        {"bind = ::1",
         "relay.conf:1: bind: expects an IPv4 address or a host name (the relay listens on IPv4 only), got '::1'\n"},
        {"bind = 300.1.2.3",
         "relay.conf:1: bind: expects an IPv4 address (e.g. 0.0.0.0 for every interface) or a host name, got '300.1.2.3'\n"},
        {"bind = relay host",
         "relay.conf:1: bind: expects an IPv4 address (e.g. 0.0.0.0 for every interface) or a host name, got 'relay host'\n"},
        {"bind =", "relay.conf:1: bind: expects an IPv4 address (e.g. 0.0.0.0 for every interface) or a host name, got ''\n"},
        {"bind = -p", "relay.conf:1: bind: expects an IPv4 address (e.g. 0.0.0.0 for every interface) or a host name, got '-p'\n"},
    };
    // The whole error string is compared, so a second message or a lost newline fails a row just
    // as a wrong wording does. The input is streamed to show which row failed.
    for (const Case& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.errors, c.error) << c.text;
    }
    // The explicit length is 9 bytes for the first line plus 17 for the second. Without it the
    // string would end at the NUL, leaving "port = 1" and "max-rooms = 3", which is a valid
    // config. The space after \0 keeps the 2 from being read as part of the octal escape.
    Parsed nul = Parse(std::string("port = 1\nmax-rooms = 3\0 2\n", 26));
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.errors, "relay.conf:2: a NUL byte: this is not a text file\n");
}

TEST(RelayConfig, EveryFaultOfAFileIsReportedNotOnlyTheFirst) {
    Parsed p = Parse("port = 1\nmax-rooms = 0\nflood-rate = 5\nbogus = 1\nstatus-seconds = 86401\n");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.errors,
              "relay.conf:2: max-rooms: expects a whole number from 1 to 1000000, got '0'\n"
              "relay.conf:4: bogus: unknown key (armorfall-relay --print-config lists them)\n"
              "relay.conf:5: status-seconds: expects a whole number from 1 to 86400, got '86401'\n");
}

TEST(RelayConfig, CommentsBlanksSpacesAndWindowsLineEndsAreFine) {
    // Line ends are mixed on purpose and the last line has none. A carriage return left on a value
    // would make the number check refuse it, and the text after # must not become part of 6000.
    Parsed p = Parse("# a relay for friends\r\n"
                     "\r\n"
                     "  port   =   6000   # the forwarded port\r\n"
                     "bind=0.0.0.0\r\n"
                     "\tmax-rooms = 12\n"
                     "max-players = 8\n"
                     "stream-batch-ms = 0\n"
                     "status-seconds = 300");
    ASSERT_TRUE(p.ok) << p.errors;
    EXPECT_EQ(p.settings.port, 6000);
    EXPECT_EQ(p.settings.bind, "0.0.0.0");
    EXPECT_EQ(p.settings.relay.maxRooms, 12);
    EXPECT_EQ(p.settings.relay.maxPlayersPerRoom, 8);
    EXPECT_EQ(p.settings.relay.streamBatchMs, 0);
    EXPECT_EQ(p.settings.statusIntervalSeconds, 300);
    EXPECT_EQ(p.settings.relay.maxPeers, 4000) << "a key the file does not name keeps its default";
    EXPECT_TRUE(Parse("").ok);
    EXPECT_TRUE(Parse("bind = relay.example.org").ok);
}

// The point of the one table: a key and its option accept and refuse the same values and set
// the same setting, and the printed file reads back as what was printed.
TEST(RelayConfig, EveryOptionIsAlsoAKeyWithTheSameBounds) {
    // Without this an empty table would let the loops below pass having checked nothing.
    ASSERT_GE(relay::Options().size(), 12u);
    for (const relay::Option& o : relay::Options()) {
        // Bounds are tried on the entries that take a number; the others are covered by the round
        // trip at the end of the test.
        if (o.placeholder != "N") continue;
        // Both bounds are inclusive. For a range of 1 to 4095, the values 1 and 4095 must be
        // accepted here, and 0 and 4096 refused in the next loop.
        for (long value : {o.min, o.max}) {
            Parsed file = Parse(o.name + " = " + std::to_string(value));
            CommandOutput line = RunLine({"--" + o.name, std::to_string(value)});
            ASSERT_TRUE(file.ok) << file.errors;
            ASSERT_TRUE(line.ok) << line.error;
            EXPECT_EQ(o.get(file.settings), std::to_string(value)) << o.name;
            EXPECT_EQ(o.get(line.line.settings), std::to_string(value)) << o.name;
        }
        // A minimum of 0 makes the low probe -1, which starts with a dash like an option does and
        // must still end as a usage error.
        for (long value : {o.min - 1, o.max + 1}) {
            EXPECT_FALSE(Parse(o.name + " = " + std::to_string(value)).ok) << o.name << " " << value;
            CommandOutput line = RunLine({"--" + o.name, std::to_string(value)});
            EXPECT_FALSE(line.ok) << o.name << " " << value;
            EXPECT_TRUE(line.usage);
        }
    }
    relay::Settings changed;
    changed.port = 6100;
    changed.bind = "10.1.2.3";
    changed.relay.maxRooms = 7;
    changed.relay.floodBurst = 99;
    Parsed back = Parse(relay::ConfigText(changed));
    ASSERT_TRUE(back.ok) << back.errors;
    for (const relay::Option& o : relay::Options()) EXPECT_EQ(o.get(back.settings), o.get(changed)) << o.name;
}

TEST(RelayCommandLine, OptionsSetTheSettingsAndWinOverTheFileWhereverTheyStand) {
    af::test::ScratchFolder dir;
    Write(dir / "relay.conf", "port = 6000\nmax-rooms = 5\nmax-players = 9\n");
    const std::string file = (dir / "relay.conf").string();
    // The first order puts --port ahead of --config: applying the words strictly from left to
    // right would let the file's 6000 overwrite 7000. Both spellings, "--name value" and
    // "--name=value", appear in both orders.
    for (auto words : {std::vector<std::string>{"--port", "7000", "--config", file, "--max-rooms=6"},
                       std::vector<std::string>{"--config", file, "--max-rooms", "6", "--port=7000"}}) {
        CommandOutput r = RunLine(words);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.line.action, relay::CommandLine::Action::Serve);
        EXPECT_EQ(r.line.settings.port, 7000);
        EXPECT_EQ(r.line.settings.relay.maxRooms, 6);
        EXPECT_EQ(r.line.settings.relay.maxPlayersPerRoom, 9) << "from the file";
        EXPECT_EQ(r.line.settings.bind, "127.0.0.1") << "the default";
    }
    CommandOutput check = RunLine({"--check-config", file});
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_EQ(check.line.action, relay::CommandLine::Action::CheckConfig);
    EXPECT_EQ(check.line.configFile, file);
    EXPECT_EQ(RunLine({"--help"}).line.action, relay::CommandLine::Action::Help);
    EXPECT_EQ(RunLine({"--version"}).line.action, relay::CommandLine::Action::Version);
    CommandOutput print = RunLine({"--print-config", "--bind", "0.0.0.0"});
    ASSERT_TRUE(print.ok);
    EXPECT_EQ(print.line.action, relay::CommandLine::Action::PrintConfig);
    EXPECT_EQ(print.line.settings.bind, "0.0.0.0");
}

TEST(RelayCommandLine, AWrongCommandLineIsAUsageErrorAndABadFileIsNot) {
    af::test::ScratchFolder dir;
    Write(dir / "bad.conf", "port = 1\nmax-rooms = many\n");
    const std::string bad = (dir / "bad.conf").string();
    // Rows with usage true are wrong in their words; the rest are well formed but name a file that
    // cannot be used. File faults arrive here without the trailing newline that the messages from
    // Parse end with.
    struct Case {
        std::vector<std::string> words;
        bool usage;
        std::string error;
    } cases[] = {
        {{"--prot", "5"}, true, "unknown option --prot (see --help)"},
        {{"--port"}, true, "--port needs a value (see --help)"},
        {{"--port", "x"}, true, "--port expects a whole number from 0 to 65535, got 'x'"},
        {{"5055"}, true, "unexpected argument '5055' (see --help)"},
        {{"--config", bad, "--check-config", bad}, true, "--config and --check-config name one file, given twice"},
        {{"--config", bad}, false, bad + ":2: max-rooms: expects a whole number from 1 to 1000000, got 'many'"},
        {{"--check-config", (dir / "none.conf").string()}, false,
         (dir / "none.conf").string() + ": cannot be read: No such file or directory"},
        {{"--check-config", dir.Path().string()}, false, dir.Path().string() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        CommandOutput r = RunLine(c.words);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.usage, c.usage) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(RelayConfig, AFileLargerThanTheLimitIsRefusedUnread) {
    af::test::ScratchFolder dir;
    // The padding lines are comments, so size is the one reason to refuse the file. At 50 bytes a
    // line, the loop passes a limit of 65536 after 1311 lines, with 65550 bytes.
    std::string text;
    while (text.size() <= relay::MaxConfigBytes) text += "# padding padding padding padding padding padding\n";
    Write(dir / "big.conf", text);
    relay::Settings settings;
    std::string errors;
    EXPECT_FALSE(relay::ReadConfig(dir / "big.conf", settings, errors));
    EXPECT_EQ(errors, (dir / "big.conf").string() + ": larger than 65536 bytes; is this the right file?\n");
    // Exactly the limit must still be accepted. The cut falls inside a comment line, which stays a
    // valid comment, and the last byte becomes its newline.
    text.resize(relay::MaxConfigBytes);
    text.back() = '\n';
    Write(dir / "limit.conf", text);
    errors.clear();
    EXPECT_TRUE(relay::ReadConfig(dir / "limit.conf", settings, errors)) << errors;
}
