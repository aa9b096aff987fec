/*
 * Turns the battle options of a command line into a BattleChoice and a seed, in two stages. The
 * constructor binds the options to members of BattleOptions, CLI11 fills those while it parses,
 * and Read then checks how they fit together, so Read is only meaningful after parsing.
 * CheckBattleChoice afterwards compares the result with the missions and maps that exist, which
 * Read does not look at. Both stages report a problem as a returned message, and an empty string
 * means success.
 */
#include "BattleOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <CLI/CLI.hpp>

#include "game/data/Catalogue.h"
#include "game/data/EnumTraits.h"
#include "game/scenes/BattleScene.h"

namespace app {
namespace {

// The enumeration value whose catalogue name is `text`, if any.
template <typename E>
bool ParseName(const std::string& text, E& out) {
    // The match is exact, case included, and `out` keeps its value when no name fits.
    for (std::int32_t i = 0; i < EnumTraits<E>::count; ++i)
        if (text == EnumTraits<E>::names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

// Joins the names for an error message, with `last` before the final one. With "or", four names
// come out as "One, Two, Three or Four" and two as "A or B"; the first never gets a separator.
template <typename E>
std::string Names(const char* last) {
    std::string out;
    for (std::int32_t i = 0; i < EnumTraits<E>::count; ++i)
        out += (i == 0 ? "" : i + 1 == EnumTraits<E>::count ? std::string(" ") + last + " " : ", ") +
               std::string(EnumTraits<E>::names[i]);
    return out;
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char outside ASCII can have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// CLI11 keeps references to the members given to add_option and writes to them during parsing, so
// this object must stay alive and in place until then.
BattleOptions::BattleOptions(CLI::App* cmd, BattleOptionDefaults d) : command(cmd), defaults(d), seed(d.seed) {
    command->add_option("--mode", mode, "missions, battlefield, tutorial or multiplayer")->capture_default_str();
    command->add_option("--mission", mission,
                        defaults.mission > 0 ? "Missions mode: the mission played, from 1 (default: 1)"
                                             : "Missions mode: the mission played, from 1");
    command->add_option("--size", size, "Battlefield mode: One (2 v 2), Two (4 v 4), Three (8 v 8), Four (1 v 10)")
        ->capture_default_str();
    command->add_option("--map", map, "Battlefield mode: the map key (default: one at random)");
    command->add_option("--side", side, "The player's side: AntiNazy or Nazy")->capture_default_str();
    command->add_option("--seed", seed, defaults.seedHelp)
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                // An unsigned option would take "-1" as the largest seed.
                std::uint64_t value = 0;
                const char* end = text.data() + text.size();
                const auto [stop, error] = std::from_chars(text.data(), end, value);
                // All the text has to be consumed: "12x" parses as 12 but stops before the end,
                // and 18446744073709551616 sets a range error, so both are refused.
                const bool whole = !text.empty() && text[0] != '-' && error == std::errc{} && stop == end;
                return whole ? "" : "must be a whole number from 0 to 18446744073709551615, got '" + text + "'";
            },
            "", "SEED"));
}

// Asks the parser, since the value of `seed` cannot tell an explicit seed from the default one.
bool BattleOptions::SeedGiven() const { return command->count("--seed") > 0; }

// Stops at the first problem it finds. By then `choice` may be partly filled while `seedOut` is
// still untouched, so neither is to be used unless the result is empty.
std::string BattleOptions::Read(BattleChoice& choice, std::uint64_t& seedOut) const {
    choice = BattleChoice{};
    const std::string wanted = Lower(mode);
    if (wanted == "missions") {
        choice.mode = GameMode::Missions;
        // Presence is tested apart from the value, so an explicit "--mission 0" gets the "counts
        // from 1" message, not the one about a missing option.
        const bool given = command->count("--mission") > 0;
        if (!given && defaults.mission <= 0) return "--mode missions needs --mission N (from 1)";
        const int played = given ? mission : defaults.mission;
        if (played < 1) return "--mission counts from 1, got " + std::to_string(played);
        // Counted rather than compared with the default: `size` always holds a name, and even an
        // explicit "--size Two" is refused here.
        if (command->count("--size") || command->count("--map"))
            return "--size and --map are for --mode battlefield; a mission has its own map";
        // The command line counts from 1 and BattleChoice from 0, so "--mission 3" becomes 2.
        choice.mission = played - 1;
    } else if (wanted == "battlefield") {
        choice.mode = GameMode::Battlefield;
        if (command->count("--mission")) return "--mission is for --mode missions";
        // Unlike the mode, which was lowercased, size and side must be spelled exactly: "two" is
        // refused.
        if (!ParseName(size, choice.size))
            return "--size must be " + Names<BattleFieldType>("or") + ", got '" + size + "'";
        choice.map = map;
    } else if (wanted == "tutorial") {
        // The tutorial has its own training ground and no missions.
        choice.mode = GameMode::Tutorial;
        for (const char* option : {"--mission", "--size", "--map"})
            if (command->count(option)) return std::string(option) + " is not for --mode tutorial";
    } else if (wanted == "multiplayer") {
        // An online battle: the room draws its map, area and sizes.
        choice.mode = GameMode::Multiplayer;
        for (const char* option : {"--mission", "--size", "--map"})
            if (command->count(option)) return std::string(option) + " is not for --mode multiplayer";
    } else {
        return "--mode must be missions, battlefield, tutorial or multiplayer, got '" + mode + "'";
    }
    // Checked for every mode, after the rules of the mode itself have passed.
    if (!ParseName(side, choice.side)) return "--side must be " + Names<Tank::AllyType>("or") + ", got '" + side + "'";
    seedOut = SeedGiven() ? seed : defaults.seed;
    return {};
}

std::string CheckBattleChoice(const BattleChoice& c, int missions, const std::vector<std::string>& mapKeys) {
    if (c.mode == GameMode::Tutorial) return {};  // the training ground is built in, not authored
    if (c.mode == GameMode::Multiplayer) return missions > 0 ? "" : "the catalogue has no missions";  // the room draws the map
    if (c.mode != GameMode::Missions && c.mode != GameMode::Battlefield)
        return "only the missions, battlefield and tutorial modes can be played here";
    // Reached by missions and battlefield alike, so a battlefield choice also fails on a catalogue
    // without missions.
    if (missions <= 0) return "the catalogue has no missions";
    // The index is zero-based and the message adds 1 back: with 10 missions, index 10 is refused
    // as "there is no mission 11 (missions are 1..10)".
    if (c.mode == GameMode::Missions && (c.mission < 0 || c.mission >= missions))
        return "there is no mission " + std::to_string(c.mission + 1) + " (missions are 1.." + std::to_string(missions) +
               ")";
    // An empty key means a map drawn at random, so it passes without a lookup.
    if (c.mode == GameMode::Battlefield && !c.map.empty() &&
        std::find(mapKeys.begin(), mapKeys.end(), c.map) == mapKeys.end()) {
        std::string keys;
        for (const std::string& k : mapKeys) keys += (keys.empty() ? "" : ", ") + k;
        return "there is no map '" + c.map + "' (maps: " + keys + ")";
    }
    return {};
}

std::string CheckBattleChoiceAgainstAssets(const BattleChoice& choice, const std::filesystem::path& assetFolder) {
    const PlayerData record = Catalogue::Load(assetFolder / Catalogue::FileName);
    return CheckBattleChoice(choice, static_cast<int>(record.missions.size()), ListMapKeys(assetFolder));
}

} // namespace app
