// `armorfall-bench --help` says what the benchmarks are: every family the binary holds has its
// line, and the help says how to pick them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunCommand.h"

namespace {

af::test::CommandOutput Bench(const std::string& args) {
    return af::test::RunCommand("'" + std::string(ARMORFALL_TEST_BIN) + "/armorfall-bench' " + args + " 2>&1");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

} // namespace

TEST(BenchHelp, NamesEveryFamilyOfBenchmarksAndHowToPickThem) {
    const auto help = Bench("--help");
    ASSERT_EQ(help.code, 0) << help.out;
    EXPECT_NE(help.out.find("--benchmark_filter="), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--benchmark_list_tests"), std::string::npos) << help.out;
    // The families, as the help gives them: "  BM_Nav*  ..." lines.
    std::vector<std::string> families;
    for (const std::string& line : Lines(help.out))
        if (line.rfind("  BM_", 0) == 0) families.push_back(line.substr(2, line.find('*') - 2));
    ASSERT_FALSE(families.empty()) << help.out;

    const auto list = Bench("--benchmark_list_tests=true");
    ASSERT_EQ(list.code, 0) << list.out;
    const std::vector<std::string> benchmarks = Lines(list.out);
    ASSERT_FALSE(benchmarks.empty());
    for (const std::string& name : benchmarks) {
        bool described = false;
        for (const std::string& family : families) described = described || name.rfind(family, 0) == 0;
        EXPECT_TRUE(described) << name << " belongs to no family the help describes";
    }
}
