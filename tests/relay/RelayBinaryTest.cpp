// armorfall-relay as a host runs it: checking and printing a configuration, and the exit codes
// a service manager acts on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "server/RelayOptions.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Merges stderr into the captured output, so a test sees faults and normal text alike. The
// arguments pass through a shell, which is why callers put paths in single quotes.
af::test::CommandOutput RunRelay(const std::string& args) {
    return af::test::RunCommand(std::string(ARMORFALL_TEST_BIN) + "/armorfall-relay " + args + " 2>&1");
}

} // namespace

TEST(RelayBinary, CheckConfigSaysOkOrEachFaultWithItsLineAndKey) {
    af::test::ScratchFolder dir;
    const std::string good = (dir / "good.conf").string(), bad = (dir / "bad.conf").string();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // relay reads it.
    std::ofstream(good) << "port = 6000\nbind = 0.0.0.0\n";
    std::ofstream(bad) << "port = 6000\nmax-rooms = lots\nmax-peer = 10\n";
    auto ok = RunRelay("--check-config '" + good + "'");
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, good + ": ok\n");
    auto wrong = RunRelay("--check-config '" + bad + "'");
    // 78 is EX_CONFIG from sysexits.h, used for a faulty file; a faulty command line gives 2, as
    // the last two checks show.
    EXPECT_EQ(wrong.code, 78);
    EXPECT_EQ(wrong.out, "armorfall-relay: " + bad + ":2: max-rooms: expects a whole number from 1 to 1000000, got 'lots'\n" +
                             bad + ":3: max-peer: unknown key (armorfall-relay --print-config lists them)\n");
    auto serving = RunRelay("--config '" + bad + "'");
    EXPECT_EQ(serving.code, 78) << "a relay never serves with a file it could not read";
    EXPECT_EQ(RunRelay("--max-rooms 0").code, 2);
    EXPECT_EQ(RunRelay("--check-config").code, 2);
}

TEST(RelayBinary, PrintedConfigurationIsValidAndHelpListsEveryOption) {
    af::test::ScratchFolder dir;
    auto printed = RunRelay("--print-config --port 6001 --bind 0.0.0.0");
    ASSERT_EQ(printed.code, 0);
    // The newlines on both sides make this match a whole line, not part of a comment or of a
    // longer value.
    EXPECT_NE(printed.out.find("\nport = 6001\n"), std::string::npos);
    EXPECT_NE(printed.out.find("\nbind = 0.0.0.0\n"), std::string::npos);
    const std::string file = (dir / "printed.conf").string();
    std::ofstream(file) << printed.out;
    EXPECT_EQ(RunRelay("--check-config '" + file + "'").code, 0);

    auto help = RunRelay("--help");
    EXPECT_EQ(help.code, 0);
    // Walks the relay's own option table, so a new option that is missing from the help or the
    // printed configuration fails here. The space after the name keeps one option from matching a
    // longer one that starts the same.
    for (const relay::Option& o : relay::Options()) {
        EXPECT_NE(help.out.find("  --" + o.name + " "), std::string::npos) << o.name;
        EXPECT_NE(printed.out.find("\n" + o.name + " = "), std::string::npos) << o.name;
    }
    auto version = RunRelay("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "armorfall-relay 1.0\n");
}
