// The lab's grid: what a choice expands to, what it refuses, and the statistics of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/lab/LabGrid.h"
#include "game/lab/LabStats.h"

namespace {

// Checks how a GridChoice becomes a list of battles and how the report's figures are computed.
// GameFacts, loaded from the test assets, supplies the real maps, tanks and missions; BuildGrid
// multiplies the choices out into jobs that hold both an argument list and one shell line, or
// throws std::invalid_argument. The expected counts are therefore products of the choices and
// change when the assets gain a map or a tank. The statistics are pure functions checked against
// worked figures.
lab::GameFacts Facts() { return lab::GameFacts::Load(ARMORFALL_TEST_ASSETS); }

// Looks for an option directly followed by its value. Writing i + 1 < size() keeps an empty list
// from wrapping the unsigned size below zero.
bool Has(const std::vector<std::string>& args, const std::string& a, const std::string& b) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == a && args[i + 1] == b) return true;
    return false;
}

} // namespace

TEST(LabGrid, TheDefaultGridIsEveryMapSizeAndSideOverTheSeeds) {
    const lab::GameFacts facts = Facts();
    // The count below assumes exactly these four maps, so a different list stops the test here.
    ASSERT_EQ(facts.maps, (std::vector<std::string>{"Forest", "Ruins", "Steppe", "Village"}));
    lab::GridChoice c;
    c.firstSeed = 1;
    c.lastSeed = 20;
    const auto jobs = lab::BuildGrid(c, facts, "/cache");
    // 4 maps * 4 sizes * 2 sides * 20 seeds = 640.
    EXPECT_EQ(jobs.size(), 4u * 4 * 2 * 20);
    EXPECT_EQ(jobs.front().line,
              "armorfall sim --mode battlefield --map Forest --size One --side AntiNazy --seed 1 --time-limit 600 "
              "--nav-cache /cache --json --quiet");
    // Each command once: a results file tells battles apart by their command.
    std::vector<std::string> lines;
    for (const auto& j : jobs) lines.push_back(j.line);
    // adjacent_find compares neighbours only, so the lines are sorted first to bring equal ones
    // together.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
}

TEST(LabGrid, TankChoicesExpandPerSideAndLeaveOutWhatCannotBePlayed) {
    const lab::GameFacts facts = Facts();
    lab::GridChoice c;
    c.maps = {"Steppe"};
    c.sizes = {"Two"};
    c.firstSeed = c.lastSeed = 7;
    c.tanks = {"random", "player=*", "player=Tiger,enemies=*"};
    c.pilots = {"autopilot", "ai"};
    const auto jobs = lab::BuildGrid(c, facts, "/c");
    // Per side: random (1) + every tank of the side (4); the Tiger only for the Nazy side, against
    // each of the four enemy tanks: (1 + 4) * 2 sides + 4, each with both pilots.
    EXPECT_EQ(jobs.size(), ((1 + 4) * 2 + 4) * 2u);
    size_t tigers = 0, brains = 0;
    for (const auto& j : jobs) {
        // This is one of the Tiger's four pairings; it appears once per pilot, so twice in all.
        if (Has(j.args, "--tanks", "player=Tiger,enemies=IS-2")) {
            ++tigers;
            EXPECT_TRUE(Has(j.args, "--side", "Nazy"));
        }
        brains += Has(j.args, "--player", "ai");
    }
    EXPECT_EQ(tigers, 2u);
    EXPECT_EQ(brains, jobs.size() / 2);
    // A name with a space is quoted for the shell in the work list.
    bool quoted = false;
    // The quoted form is looked for in line, the text meant for a shell; args holds separate
    // arguments.
    for (const auto& j : jobs) quoted = quoted || j.line.find("--tanks 'player=M4 Sherman'") != std::string::npos;
    EXPECT_TRUE(quoted);
}

TEST(LabGrid, MissionsComeWithTheirOwnMaps) {
    const lab::GameFacts facts = Facts();
    lab::GridChoice c;
    // With battlefield off only missions remain: 2 missions * 1 side * 2 seeds = 4.
    c.battlefield = false;
    c.missions = {1, 3};
    c.sides = {"AntiNazy"};
    c.firstSeed = 1;
    c.lastSeed = 2;
    const auto jobs = lab::BuildGrid(c, facts, "/c");
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_TRUE(Has(jobs[0].args, "--mission", "1"));
    EXPECT_EQ(jobs[0].map, facts.missionMaps[0]);
    // Seeds vary within a mission, so jobs 0 and 1 belong to mission 1 and jobs 2 and 3 to mission
    // 3. Mission numbers start at 1 and missionMaps at 0, hence index 2.
    EXPECT_EQ(jobs[2].map, facts.missionMaps[2]);
}

TEST(LabGrid, ChoicesThatNameNothingAreRefusedWithTheReason) {
    const lab::GameFacts facts = Facts();
    struct Case {
        lab::GridChoice choice;
        const char* says;
    };
    // Starts from a default choice and changes one thing, so a refusal can only come from that
    // change.
    auto with = [](auto f) {
        lab::GridChoice c;
        f(c);
        return c;
    };
    const Case cases[] = {
        {with([](auto& c) { c.maps = {"Atlantis"}; }), "--maps: there is no 'Atlantis'"},
        {with([](auto& c) { c.sizes = {"Huge"}; }), "--sizes: there is no 'Huge'"},
        {with([](auto& c) { c.sides = {"Neutral"}; }), "--sides: there is no 'Neutral'"},
        {with([](auto& c) { c.pilots = {"human"}; }), "--player: there is no 'human'"},
        {with([](auto& c) { c.tanks = {"player=Maus"}; }), "there is no tank 'Maus'"},
        {with([](auto& c) { c.tanks = {"crew=T-34"}; }), "must be player, allies or enemies"},
        {with([](auto& c) { c.tanks = {"T-34"}; }), "is not WHO=TANK"},
        {with([](auto& c) { c.missions = {0}; }), "there is no mission 0"},
        {with([](auto& c) { c.missions = {99}; }), "there is no mission 99"},
    };
    for (const Case& k : cases) {
        try {
            // Reaching the next line means the choice was accepted. An exception of another type
            // is not caught here and fails the test too.
            lab::BuildGrid(k.choice, facts, "/c");
            ADD_FAILURE() << k.says << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
        }
    }
    std::uint64_t a = 0, b = 0;
    // Both ends are written to the output arguments and belong to the range; a single number sets
    // both to itself.
    lab::ParseSeeds("3..9", a, b);
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 9u);
    lab::ParseSeeds("12", a, b);
    EXPECT_EQ(a, 12u);
    EXPECT_EQ(b, 12u);
    // The row -1..4 matters because standard unsigned parsing such as std::stoull accepts a minus
    // sign and wraps to a huge number.
    for (const char* bad : {"", "9..3", "a..b", "1..", "-1..4", "1...4"}) EXPECT_THROW(lab::ParseSeeds(bad, a, b), std::invalid_argument) << bad;
}

TEST(LabStats, WilsonIntervalsAndMeans) {
    struct Case {
        size_t hits, total;
        double low, high;  // from the Wilson score formula, to four places
    };
    for (const Case& c : {Case{8, 10, 0.4902, 0.9433}, Case{0, 10, 0.0, 0.2775}, Case{10, 10, 0.7225, 1.0},
                          Case{50, 100, 0.4038, 0.5962}, Case{1, 1, 0.20655, 1.0}}) {
        const lab::Share s = lab::WilsonShare(c.hits, c.total);
        EXPECT_NEAR(s.low, c.low, 5e-5) << c.hits << "/" << c.total;
        EXPECT_NEAR(s.high, c.high, 5e-5) << c.hits << "/" << c.total;
        // The cast keeps the division from being done in integers, where 8 / 10 would be 0.
        EXPECT_DOUBLE_EQ(s.value, static_cast<double>(c.hits) / c.total);
    }
    // With nothing counted there is no share to compute; zeros come back in place of the NaN that
    // 0 / 0 would give.
    const lab::Share none = lab::WilsonShare(0, 0);
    EXPECT_EQ(none.value, 0);
    EXPECT_EQ(none.high, 0);

    // The sum is 40 over 8 values, so the mean is 5. The half width is 1.96 * 0.756, about 1.48:
    // the normal factor, not Student's t, which would give about 1.79 for 8 values.
    const lab::Mean m = lab::MeanWithInterval({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_DOUBLE_EQ(m.value, 5);
    // sample standard deviation 2.138, standard error 0.756
    EXPECT_NEAR(m.high - m.value, 1.4818, 1e-3);
    // One value has no sample deviation, as that divides by n - 1 = 0, so the interval closes on
    // the value itself.
    EXPECT_EQ(lab::MeanWithInterval({3}).low, 3);
    EXPECT_EQ(lab::Median({5, 1, 3}), 3);
    // For an even count the lower of the two middle values is taken: sorted 1, 2, 3, 4 gives 2,
    // not 2.5.
    EXPECT_EQ(lab::Median({4, 1, 3, 2}), 2);
    EXPECT_EQ(lab::Median({}), 0);
}
