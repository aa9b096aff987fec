/*
 * Expands the user's choices into one job per battle. GameFacts::Load supplies the maps, missions
 * and tanks that exist; BuildGrid fills empty choices with defaults, checks the names against
 * those facts and crosses all dimensions. ExpandTanks turns each tank choice into concrete texts
 * for one side, and may yield none, which drops that combination. Each job carries its arguments
 * twice, as a list and as a shell line quoted by ShellWord, and both must describe the same
 * battle.
 */
#include "LabGrid.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "game/data/EnumTraits.h"
#include "game/data/Catalogue.h"
#include "game/data/PlayerData.h"
#include "game/data/TextTrim.h"

namespace lab {
namespace {

const std::vector<std::string> AllSizes = {"One", "Two", "Three", "Four"};
const std::vector<std::string> AllSides = {"AntiNazy", "Nazy"};
const std::vector<std::string> AllPilots = {"autopilot", "ai"};

void MustBeOneOf(const std::vector<std::string>& given, const std::vector<std::string>& known, const char* what) {
    for (const std::string& g : given)
        if (std::find(known.begin(), known.end(), g) == known.end()) {
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
            throw std::invalid_argument(std::string("--") + what + ": there is no '" + g + "' (" + list + ")");
        }
}

// One --tanks value for one side of the player: the sim's --tanks texts it stands for.
std::vector<std::string> ExpandTanks(const std::string& value, const std::string& side, const GameFacts& facts) {
    // One empty text still makes one grid point, whose job gets no --tanks argument. An empty
    // vector would make no battle at all.
    if (value == "random") return {""};
    std::vector<std::vector<std::string>> choices;  // per part, the texts it can be
    std::stringstream parts(value);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const size_t eq = part.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("--tanks: '" + part + "' is not WHO=TANK");
        const std::string who = part.substr(0, eq), name = part.substr(eq + 1);
        if (who != "player" && who != "allies" && who != "enemies")
            throw std::invalid_argument("--tanks: '" + who + "' must be player, allies or enemies");
        // Player and allies must come from the player's side, enemies from the other one.
        const bool ownSide = who != "enemies";
        std::vector<std::string> options;
        bool known = false;
        for (const TankEntry& t : facts.tanks) {
            // Noted before the side filter, so that a tank of the other side counts as known and
            // only a name missing from the catalogue raises the error below.
            known = known || t.name == name;
            if ((t.side == side) != ownSide) continue;
            if (name == "*" || t.name == name) options.push_back(who + "=" + t.name);
        }
        if (name != "*" && !known) throw std::invalid_argument("--tanks: there is no tank '" + name + "'");
        if (options.empty()) return {};  // a tank of the other side: not for this side
        choices.push_back(std::move(options));
    }
    std::vector<std::string> out = {""};
    // Crosses the parts one at a time, starting from a single empty prefix. Two options for the
    // player and three for the enemies grow the list from 1 to 2 to 6 texts, each joined with a
    // comma.
    for (const auto& options : choices) {
        std::vector<std::string> next;
        for (const std::string& prefix : out)
            for (const std::string& o : options) next.push_back(prefix.empty() ? o : prefix + "," + o);
        out = std::move(next);
    }
    return out;
}

} // namespace

GameFacts GameFacts::Load(const std::filesystem::path& assetFolder) {
    GameFacts f;
    const PlayerData record = Catalogue::Load(assetFolder / Catalogue::FileName);
    for (const Mission& m : record.missions) f.missionMaps.emplace_back(TrimText(m.mapKey));
    for (const Tank& t : record.tanks)
        f.tanks.push_back({std::string(TrimText(t.tankName)), EnumName(t.allyType),
                           t.price});
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the check after it reports the folder by name.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(assetFolder / "maps", ec))
        if (e.path().extension() == ".json") f.maps.push_back(e.path().stem().string());
    if (ec) throw std::runtime_error("cannot list the maps in " + (assetFolder / "maps").string() + ": " + ec.message());
    // Directory order is unspecified; sorting keeps the default grid in the same order on each
    // run.
    std::sort(f.maps.begin(), f.maps.end());
    return f;
}

void ParseSeeds(const std::string& text, std::uint64_t& first, std::uint64_t& last) {
    // Accepts only whole unsigned numbers: an empty text, a sign, a space, trailing characters or
    // an overflow all make it return false.
    auto number = [&](std::string_view s, std::uint64_t& out) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
        return !s.empty() && error == std::errc{} && end == s.data() + s.size();
    };
    const size_t dots = text.find("..");
    // Without dots, find gives npos, so this takes the whole text and both ends get the same
    // number. For "1..20" the parts are "1" and "20".
    const std::string_view a = std::string_view(text).substr(0, dots);
    const std::string_view b = dots == std::string::npos ? a : std::string_view(text).substr(dots + 2);
    if (!number(a, first) || !number(b, last) || last < first)
        throw std::invalid_argument("--seeds must be A..B with whole numbers A <= B, got '" + text + "'");
    // Comes after the order check, as the unsigned difference would wrap if last were smaller.
    // 1..10000000 has a difference of 9999999 and still passes.
    if (last - first >= 10'000'000) throw std::invalid_argument("--seeds: more than ten million seeds");
}

// An empty word must be quoted too, or it would vanish from the command line. The cast in the test
// matters because isalnum is undefined for negative char values.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-_./=,:+").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so each one closes the text, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<Job> BuildGrid(const GridChoice& in, const GameFacts& facts, const std::string& navCache) {
    GridChoice c = in;
    // Defaults go in before the checks and loops, since an empty dimension would empty the whole
    // grid.
    if (c.maps.empty()) c.maps = facts.maps;
    if (c.sizes.empty()) c.sizes = AllSizes;
    if (c.sides.empty()) c.sides = AllSides;
    if (c.tanks.empty()) c.tanks = {"random"};
    if (c.pilots.empty()) c.pilots = {"autopilot"};
    MustBeOneOf(c.maps, facts.maps, "maps");
    MustBeOneOf(c.sizes, AllSizes, "sizes");
    MustBeOneOf(c.sides, AllSides, "sides");
    MustBeOneOf(c.pilots, AllPilots, "player");
    for (int m : c.missions)
        if (m < 1 || m > static_cast<int>(facts.missionMaps.size()))
            throw std::invalid_argument("--missions: there is no mission " + std::to_string(m) + " (1.." +
                                        std::to_string(facts.missionMaps.size()) + ")");
    // Stream formatting keeps the argument short: 600 is written as 600, where std::to_string
    // would give 600.000000.
    std::ostringstream limit;
    limit << c.timeLimit;

    // The places a battle can be: each battlefield map and size, then each mission.
    struct Place {
        std::vector<std::string> args;
        std::string map;
    };
    std::vector<Place> places;
    if (c.battlefield)
        for (const std::string& map : c.maps)
            for (const std::string& size : c.sizes)
                places.push_back({{"--mode", "battlefield", "--map", map, "--size", size}, map});
    // Missions count from 1, their maps from 0. The range check above makes this index valid.
    for (int m : c.missions)
        places.push_back({{"--mode", "missions", "--mission", std::to_string(m)}, facts.missionMaps[static_cast<size_t>(m - 1)]});

    std::vector<Job> jobs;
    for (const Place& place : places)
        for (const std::string& side : c.sides)
            for (const std::string& tanks : c.tanks)
                for (const std::string& spec : ExpandTanks(tanks, side, facts))
                    for (const std::string& pilot : c.pilots)
                        for (std::uint64_t seed = c.firstSeed;; ++seed) {
                            Job j;
                            j.map = place.map;
                            j.args = {"sim"};
                            j.args.insert(j.args.end(), place.args.begin(), place.args.end());
                            for (const std::string& a : {std::string("--side"), side, std::string("--seed"),
                                                         std::to_string(seed), std::string("--time-limit"), limit.str()})
                                j.args.push_back(a);
                            if (!spec.empty()) j.args.insert(j.args.end(), {"--tanks", spec});
                            if (pilot != "autopilot") j.args.insert(j.args.end(), {"--player", pilot});
                            j.args.insert(j.args.end(), {"--nav-cache", navCache, "--json", "--quiet"});
                            // Built from the finished argument list, so the line and the list
                            // cannot drift apart.
                            j.line = "armorfall";
                            for (const std::string& a : j.args) j.line += " " + ShellWord(a);
                            jobs.push_back(std::move(j));
                            // The end test sits after the push so that the last seed is included
                            // and the counter cannot wrap past the largest 64-bit value. It needs
                            // firstSeed <= lastSeed, which ParseSeeds ensures.
                            if (seed == c.lastSeed) break;
                        }
    return jobs;
}

} // namespace lab
