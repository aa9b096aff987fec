/*
 * Turns a run's battles.jsonl into an HTML page with PNG charts. WriteReport sorts the lines into
 * battles, failed workers and unreadable ones, then works through the page section by section: it
 * groups the battles, gets shares and means with their intervals from the LabStats functions, and
 * passes charts and tables to Page. Page writes each picture at once but collects the HTML in
 * memory, so index.html is written last. Missing fields fall back to defaults in Get.
 */
#include "LabReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "LabStats.h"
#include "platform/plot/Charts.h"

namespace lab {
namespace {

namespace fs = std::filesystem;
using af::plot::Colour;

// In the charts by tank type, Blue and Olive tell the two sides apart and Grey marks computer
// tanks.
const Colour Blue{70, 110, 170, 255};
const Colour Olive{120, 130, 80, 255};
const Colour Grey{150, 150, 150, 255};
const Colour Orange{215, 130, 50, 255};

// One tank's record in one battle. stuck equals the size of stuckAt: one count and one position
// for each period the tank was stuck.
struct TankRow {
    std::string type, side, role;
    int price = 0, shots = 0, hits = 0, kills = 0;
    double damage = 0;
    int stuck = 0;
    std::vector<std::pair<double, double>> stuckAt;  // x, z
};

// One finished battle. firstKill stays NAN when the record has no such time, so test it with
// isfinite before using it in a statistic. place is the label used for stuck spots: the map, or
// "mission N".
struct Battle {
    std::string result, mode, map, place, size, side, pilot, playerTank;
    int mission = 0;
    double seconds = 0, wall = 0, firstKill = NAN;
    std::vector<TankRow> tanks;
};

// A battle whose worker failed. It is listed at the end of the report and takes no part in the win
// rates or other statistics.
struct Failure {
    std::string command, reason, stderrTail;
};

// Reads one field leniently: a missing key, a null or a value of the wrong type gives the
// fallback. One odd field therefore does not cost the whole battle. On a value that is not an
// object, find returns end, so the fallback applies there too.
template <typename T>
T Get(const nlohmann::json& j, const char* key, T fallback) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// Builds a battle from one parsed line. Texts that are missing become "?" in most fields, which
// then form a group of their own in the charts rather than being dropped.
Battle ReadBattle(const nlohmann::json& j) {
    Battle b;
    b.result = Get<std::string>(j, "result", "");
    b.mode = Get<std::string>(j, "mode", "battlefield");
    b.map = Get<std::string>(j, "map", "?");
    b.mission = Get<int>(j, "mission", 0);
    b.size = Get<std::string>(j, "size", "?");
    b.side = Get<std::string>(j, "side", "?");
    b.pilot = Get<std::string>(j, "pilot", "autopilot");
    b.seconds = Get<double>(j, "simSeconds", 0);
    b.wall = Get<double>(j, "wallSeconds", 0);
    b.firstKill = Get<double>(j, "firstKillSeconds", NAN);
    // The mode decides which field identifies the place, so mode, map and mission must be read
    // first.
    b.place = b.mode == "missions" ? "mission " + std::to_string(b.mission) : b.map;
    if (const auto it = j.find("tanks"); it != j.end() && it->is_array())
        for (const nlohmann::json& t : *it) {
            if (!t.is_object()) continue;
            TankRow r;
            r.type = Get<std::string>(t, "type", "?");
            r.side = Get<std::string>(t, "side", "?");
            r.role = Get<std::string>(t, "role", "?");
            r.price = Get<int>(t, "price", 0);
            r.shots = Get<int>(t, "shots", 0);
            r.hits = Get<int>(t, "hits", 0);
            r.kills = Get<int>(t, "kills", 0);
            r.damage = Get<double>(t, "damageDealt", 0);
            if (const auto s = t.find("stuck"); s != t.end() && s->is_array())
                for (const nlohmann::json& p : *s) {
                    // Every array element counts as a stuck period; one without coordinates is
                    // placed at 0, 0.
                    ++r.stuck;
                    r.stuckAt.emplace_back(Get<double>(p, "x", 0), Get<double>(p, "z", 0));
                }
            // Must come before the push below, which moves the row's strings away.
            if (r.role == "player") b.playerTank = r.type;
            b.tanks.push_back(std::move(r));
        }
    return b;
}

// Battlefield sizes in the order of the menu, and as a designer reads them.
int SizeIndex(const std::string& size) {
    const char* names[] = {"One", "Two", "Three", "Four"};
    for (int i = 0; i < 4; ++i)
        if (size == names[i]) return i;
    // An unknown size sorts after the four known ones, and SizeLabel shows it as "?".
    return 4;
}
// Takes the index from SizeIndex, so both arrays must keep the same order: "Three" is 2, which
// gives "8v8".
std::string SizeLabel(int index) {
    const char* labels[] = {"2v2", "4v4", "8v8", "1v10"};
    return index >= 0 && index < 4 ? labels[index] : "?";
}

// Makes text fit for HTML content and double-quoted attributes. Working character by character
// keeps the ampersands it adds from being escaped again. Bytes of UTF-8 characters pass through
// unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes a fraction, not a percentage: 0.1234 becomes "12.3 %".
std::string Percent(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << v * 100 << " %";
    return s.str();
}

std::string Fixed(double v, int digits = 1) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// Win shares of the battles grouped by `key`, in the order of `order` (others after, sorted).
template <typename Key>
std::vector<std::pair<std::string, Share>> WinsBy(const std::vector<Battle>& battles, Key key,
                                                  const std::vector<std::string>& order = {}) {
    // For each group, first counts the wins and second counts all its battles. A key appears only
    // once a battle has it, so no group has a total of 0.
    std::map<std::string, std::pair<size_t, size_t>> counts;
    for (const Battle& b : battles) {
        auto& c = counts[key(b)];
        c.first += b.result == "win";
        c.second++;
    }
    std::vector<std::pair<std::string, Share>> out;
    for (const std::string& k : order)
        if (auto it = counts.find(k); it != counts.end()) {
            out.emplace_back(k, WilsonShare(it->second.first, it->second.second));
            // Removing the groups already placed leaves just the unlisted ones for the loop below,
            // which the map yields in sorted order. The iterator is invalid from here on.
            counts.erase(it);
        }
    for (const auto& [k, c] : counts) out.emplace_back(k, WilsonShare(c.first, c.second));
    return out;
}

// Collects the body of the page in the order of the calls. Texts are escaped here, so callers pass
// them plain; escaping them beforehand would show the entities to the reader. The folder must
// exist before the first Plot.
class Page {
public:
    Page(fs::path folder, std::shared_ptr<const af::plot::Face> face) : folder(std::move(folder)), face(std::move(face)) {}

    template <typename Chart>
    void Plot(const std::string& file, const Chart& chart, const std::string& caption) {
        af::plot::Draw(chart, *face).WritePng(folder / file);
        // The bare file name works as a link because index.html is written to the same folder. It
        // is not escaped, so file names must be plain.
        html << "<figure><img src=\"" << file << "\" alt=\"" << Escape(chart.title) << "\"><figcaption>" << Escape(caption)
             << "</figcaption></figure>\n";
    }
    void Heading(const std::string& text) { html << "<h2>" << Escape(text) << "</h2>\n"; }
    void Paragraph(const std::string& text) { html << "<p>" << Escape(text) << "</p>\n"; }
    void Table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
        html << "<table><tr>";
        for (const std::string& h : head) html << "<th>" << Escape(h) << "</th>";
        html << "</tr>\n";
        for (const auto& row : rows) {
            html << "<tr>";
            for (const std::string& cell : row) html << "<td>" << Escape(cell) << "</td>";
            html << "</tr>\n";
        }
        html << "</table>\n";
    }
    std::string Body() const { return html.str(); }

private:
    fs::path folder;
    std::shared_ptr<const af::plot::Face> face;
    std::ostringstream html;
};

// One bar per group, with its interval and its number of battles. The fixed top of 100 % and the
// line at one half let the win charts be compared with each other.
af::plot::BarChart WinChart(const std::string& title, const std::vector<std::pair<std::string, Share>>& shares,
                            Colour colour) {
    af::plot::BarChart chart;
    chart.title = title;
    chart.yLabel = "wins (95 % interval)";
    chart.percent = true;
    chart.yMax = 1;
    chart.reference = 0.5;
    for (const auto& [label, s] : shares)
        chart.bars.push_back({label, s.value, s.low, s.high, "n=" + std::to_string(s.total), colour});
    return chart;
}

// The cells follow the columns of WinHead, so a change to one needs the same change in the other.
std::vector<std::vector<std::string>> WinRows(const std::vector<std::pair<std::string, Share>>& shares) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& [label, s] : shares)
        rows.push_back({label, std::to_string(s.total), std::to_string(s.hits), Percent(s.value),
                        Percent(s.low) + " – " + Percent(s.high)});
    return rows;
}
const std::vector<std::string> WinHead = {"", "battles", "wins", "win rate", "95 % interval"};

} // namespace

// Writes the pictures and index.html into reportFolder, replacing the page of an earlier report,
// and returns the counts with the page's path. It throws std::runtime_error when the results
// cannot be opened, hold neither a battle nor a failure, or the page cannot be written.
ReportSummary WriteReport(const fs::path& runFolder, const fs::path& reportFolder) {
    const fs::path results = runFolder / "battles.jsonl";
    std::ifstream in(results);
    if (!in) throw std::runtime_error("there is no " + results.string() + " to report on");
    ReportSummary summary;
    std::vector<Battle> battles;
    std::vector<Failure> failures;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        nlohmann::json j;
        // A broken line, such as one cut short when a run was stopped, is counted and passed over
        // so that the remaining battles still get their report.
        try {
            j = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception&) {
            ++summary.unreadable;
            continue;
        }
        if (!j.is_object()) {
            ++summary.unreadable;
        } else if (Get<bool>(j, "failed", false)) {
            // The failed flag is tested before the result, so a record carrying both counts as a
            // failure.
            failures.push_back({Get<std::string>(j, "command", ""), Get<std::string>(j, "reason", ""),
                                Get<std::string>(j, "stderr", "")});
        } else if (j.contains("result")) {
            battles.push_back(ReadBattle(j));
        } else {
            ++summary.unreadable;
        }
    }
    summary.battles = battles.size();
    summary.failed = failures.size();
    // Failures alone are enough for a report, as their table is then what the reader needs.
    // Unreadable lines alone are not.
    if (battles.empty() && failures.empty()) throw std::runtime_error(results.string() + " holds no battles");

    // Comes before any chart, because Plot writes its picture straight away.
    fs::create_directories(reportFolder);
    Page page(reportFolder, af::plot::Face::Default());
    std::vector<Battle> field, missions;
    // Any mode other than "missions" counts as battlefield, so each battle lands in exactly one of
    // the two lists.
    for (const Battle& b : battles) (b.mode == "missions" ? missions : field).push_back(b);

    // ---- the totals
    size_t wins = 0, losses = 0, timeouts = 0;
    // Sums the battles' own wall seconds, not the length of the run, so the cost does not depend
    // on how many workers ran side by side. 120 battles with 600 seconds in total give 12.0 per
    // minute.
    double wall = 0;
    std::vector<double> lengths, firstKills;
    for (const Battle& b : battles) {
        wins += b.result == "win";
        losses += b.result == "lose";
        timeouts += b.result == "timeout";
        wall += b.wall;
        lengths.push_back(b.seconds);
        // Battles without a kill hold NAN, which cannot be ordered and would spoil the median and
        // the histogram.
        if (std::isfinite(b.firstKill)) firstKills.push_back(b.firstKill);
    }
    page.Heading("The run");
    page.Table({"battles", "player's side won", "lost", "ran into the time limit", "failed workers", "median battle",
                "median first kill", "cost"},
               {{std::to_string(battles.size()), std::to_string(wins) + " (" + Percent(WilsonShare(wins, battles.size()).value) + ")",
                 std::to_string(losses), std::to_string(timeouts), std::to_string(failures.size()),
                 Fixed(Median(lengths)) + " s", Fixed(Median(firstKills)) + " s",
                 wall > 0 ? Fixed(battles.size() / (wall / 60)) + " battles per core-minute" : "-"}});

    // ---- win rates
    page.Heading("Who wins");
    // The listed order fixes the position of the bars, so that reports of different runs can be
    // laid side by side.
    const auto bySide = WinsBy(battles, [](const Battle& b) { return b.side; }, {"AntiNazy", "Nazy"});
    page.Plot("win-side.png", WinChart("Win rate by the player's side", bySide, Blue),
              "All battles. The dashed line is an even battle; the bars are 95 % Wilson intervals.");
    const auto byMap = WinsBy(field, [](const Battle& b) { return b.map; });
    if (!byMap.empty())
        page.Plot("win-map.png", WinChart("Win rate by map (battlefield)", byMap, Olive), "Battlefield battles only.");
    const auto bySize = WinsBy(field, [](const Battle& b) { return b.size; }, {"One", "Two", "Three", "Four"});
    if (!bySize.empty()) {
        auto chart = WinChart("Win rate by battlefield size", bySize, Olive);
        // The group name is looked up before the label grows: "One" becomes "One (2v2)".
        for (auto& bar : chart.bars) bar.label += " (" + SizeLabel(SizeIndex(bar.label)) + ")";
        page.Plot("win-size.png", chart, "One: 2 v 2, Two: 4 v 4, Three: 8 v 8, Four: the player alone against 10.");
    }
    if (!missions.empty()) {
        std::vector<std::string> order;
        // Lists the missions by number because sorting their names as text would put "mission 10"
        // before "mission 2". Numbers missing from the run make no bar.
        for (int m = 1; m <= 100; ++m) order.push_back("mission " + std::to_string(m));
        const auto byMission = WinsBy(missions, [](const Battle& b) { return "mission " + std::to_string(b.mission); }, order);
        auto chart = WinChart("Win rate by mission", byMission, Olive);
        // Cuts off "mission " with its 8 characters, so "mission 12" is labelled "12".
        for (auto& bar : chart.bars) bar.label = bar.label.substr(8);
        page.Plot("win-mission.png", chart, "Campaign missions, by number.");
    }
    const auto byTank = WinsBy(battles, [](const Battle& b) { return b.playerTank; },
                               {"T-34", "M4 Sherman", "KV-1", "IS-2", "Panzer III", "Panzer IV", "Panther", "Tiger"});
    // The groups carry only the tank's name, so its side is gathered from the tank rows to choose
    // the bar's colour.
    std::map<std::string, std::string> sideOf;
    for (const Battle& b : battles)
        for (const TankRow& t : b.tanks) sideOf[t.type] = t.side;
    auto tankChart = WinChart("Win rate by the player's tank", byTank, Blue);
    for (auto& bar : tankChart.bars)
        if (sideOf[bar.label] == "Nazy") bar.colour = Olive;
    page.Plot("win-tank.png", tankChart,
              "The computer tanks of both sides take the player's tank's statistics (with its upgrades), so a "
              "tank type here changes every tank's armour and damage, the player's own model and handling only.");
    // Split by side as well as by pilot, so that a difference between the sides is not taken for
    // one between the pilots. The keys must match the listed texts exactly, or they fall behind
    // them in sorted order.
    const auto byPilot = WinsBy(battles, [](const Battle& b) { return b.pilot + " / " + b.side; },
                                {"autopilot / AntiNazy", "ai / AntiNazy", "autopilot / Nazy", "ai / Nazy"});
    page.Plot("win-pilot.png", WinChart("Win rate by who plays the player's tank", byPilot, Orange),
              "autopilot: the player's controls driven by game/app/Autopilot; ai: the computer tanks' brain.");
    page.Table(WinHead, WinRows(byPilot));

    // ---- lengths
    page.Heading("How long");
    af::plot::Histogram length{"Battle length", "simulated seconds (the last bin holds the battles cut at the limit)"};
    // One value per battle, including those stopped by the time limit, which gather at the right
    // end.
    length.values = lengths;
    length.binWidth = 10;
    page.Plot("length.png", length, "Every battle, in 10 s bins.");
    af::plot::Histogram first{"Time to the first kill", "simulated seconds from the start"};
    first.values = firstKills;
    first.binWidth = 5;
    // firstKills holds at most one entry per battle, so the unsigned subtraction cannot wrap.
    page.Plot("first-kill.png", first,
              std::to_string(battles.size() - firstKills.size()) + " battles had no kill at all.");

    // ---- per tank type
    struct TypeStats {
        std::string side;
        int price = 0;
        size_t shots = 0, hits = 0, tanks = 0;
        // shotsPerTank and damage get one entry per tank and battle; playerDamage holds only the
        // entries of the player's tanks and is therefore a part of damage.
        std::vector<double> shotsPerTank, damage, playerDamage;
    };
    std::map<std::string, TypeStats> types;
    for (const Battle& b : battles)
        for (const TankRow& t : b.tanks) {
            TypeStats& s = types[t.type];
            // Side and price are overwritten by each row of the type, so the last one read is
            // shown.
            s.side = t.side;
            s.price = t.price;
            s.shots += t.shots;
            s.hits += t.hits;
            s.tanks++;
            s.shotsPerTank.push_back(t.shots);
            s.damage.push_back(t.damage);
            if (t.role == "player") s.playerDamage.push_back(t.damage);
        }
    const std::vector<std::string> typeOrder = {"T-34", "M4 Sherman", "KV-1", "IS-2", "Panzer III", "Panzer IV", "Panther", "Tiger"};
    std::vector<std::string> typeNames = typeOrder;
    // Types outside the fixed order are added behind it by name, so that a new tank still appears
    // in the report.
    for (const auto& [name, s] : types)
        if (std::find(typeNames.begin(), typeNames.end(), name) == typeNames.end()) typeNames.push_back(name);
    page.Heading("Tank types");
    af::plot::BarChart shots{"Shells fired per tank and battle", "shells (95 % interval)"};
    af::plot::BarChart hitRate{"Hit rate per tank type", "hits per shell (95 % interval)"};
    hitRate.percent = true;
    af::plot::Scatter worth{"Armour taken off per battle against the tank's price", "price (gold)",
                            "armour off per battle (95 %)"};
    std::vector<std::vector<std::string>> typeRows;
    for (const std::string& name : typeNames) {
        const auto it = types.find(name);
        // A listed type that was in no battle gets no bar, point or row.
        if (it == types.end()) continue;
        const TypeStats& s = it->second;
        const Colour colour = s.side == "Nazy" ? Olive : Blue;
        const Mean perTank = MeanWithInterval(s.shotsPerTank);
        shots.bars.push_back({name, perTank.value, perTank.low, perTank.high, "n=" + std::to_string(s.tanks), colour});
        // Pools the shells of all tanks of the type instead of averaging their rates. Tanks with 2
        // hits of 2 and 0 of 8 give 20 %, not 50 %, and a tank that never fired has no influence.
        const Share rate = WilsonShare(s.hits, s.shots);
        hitRate.bars.push_back({name, rate.value, rate.low, rate.high, std::to_string(s.shots) + " shots", colour});
        const Mean player = MeanWithInterval(s.playerDamage);
        const Mean all = MeanWithInterval(s.damage);
        if (player.count > 0) worth.points.push_back({name + " (player)", double(s.price), player.value, player.low, player.high, colour});
        // True when at least one computer tank of the type took part, as the player's entries are
        // counted in both numbers. With 10 entries, 3 of them the player's, 7 remain for the grey
        // point.
        if (all.count > player.count) {
            std::vector<double> computer;
            // the computer tanks of the type: all minus the player's
            computer.reserve(s.damage.size());
            // Goes back to the rows because s.damage no longer tells whose value is whose.
            for (const Battle& b : battles)
                for (const TankRow& t : b.tanks)
                    if (t.type == name && t.role != "player") computer.push_back(t.damage);
            const Mean c = MeanWithInterval(computer);
            worth.points.push_back({name + " (computer)", double(s.price), c.value, c.low, c.high, Grey});
        }
        // The cells must stay in the order of the headings given to the table below. A type the
        // player never drove shows "-" instead of a mean.
        typeRows.push_back({name, s.side, std::to_string(s.price), std::to_string(s.tanks), Fixed(perTank.value, 2),
                            Percent(rate.value), player.count ? Fixed(player.value) + " (n=" + std::to_string(player.count) + ")" : "-",
                            Fixed(all.value)});
    }
    page.Plot("shots-tank.png", shots, "Every tank of every battle, the player's and the computer's.");
    page.Plot("hit-rate-tank.png", hitRate, "A hit is a shell whose contact took armour off a tank of the other side.");
    page.Plot("damage-price.png", worth,
              "Coloured: the player's tank of that type; grey: computer tanks of that type (who carry the player's "
              "tank's statistics, not their own).");
    page.Table({"tank", "side", "price", "tank-battles", "shots per battle", "hit rate", "armour taken off as the player",
                "armour taken off, all"},
               typeRows);

    // ---- stuck tanks and the limit
    page.Heading("Stuck tanks and the time limit");
    // The key is 0 and the map for a battlefield, or the mission's number and an empty text. Its
    // order puts the battlefield maps first by name, then the missions by number.
    std::map<std::pair<int, std::string>, std::pair<size_t, size_t>> stuckByPlace;  // tanks stuck, tanks
    std::map<std::string, size_t> spots;
    size_t stuckPlayer = 0, players = 0, stuckComputer = 0, computers = 0;
    for (const Battle& b : battles)
        for (const TankRow& t : b.tanks) {
            auto& c = stuckByPlace[{b.mode == "missions" ? b.mission : 0, b.mode == "missions" ? "" : b.map}];
            // A tank counts once here however often it got stuck, which keeps the share at or
            // below 100 %. The spots below count every period instead.
            c.first += t.stuck > 0;
            c.second++;
            (t.role == "player" ? stuckPlayer : stuckComputer) += t.stuck > 0;
            (t.role == "player" ? players : computers)++;
            for (const auto& [x, z] : t.stuckAt) {
                std::ostringstream spot;
                // Rounds to the nearest multiple of ten, so a cell is centred on its label: x = 47
                // falls in 50 and x = -12 in -10. Nearby positions thus add up to one spot.
                spot << b.place << " at (" << std::lround(x / 10) * 10 << ", " << std::lround(z / 10) * 10 << ")";
                spots[spot.str()]++;
            }
        }
    af::plot::BarChart stuck{"Tanks stuck (20 s without progress while patrolling) by map", "share of tanks (95 %)"};
    stuck.percent = true;
    for (const auto& [place, c] : stuckByPlace) {
        const Share s = WilsonShare(c.first, c.second);
        // A number other than 0 marks a mission, shown as "m3" for mission 3; otherwise the map's
        // name is the label.
        stuck.bars.push_back({place.first ? "m" + std::to_string(place.first) : place.second, s.value, s.low, s.high, "", Grey});
    }
    page.Plot("stuck.png", stuck,
              "A tank counts once per battle. The player's tank: " + Percent(WilsonShare(stuckPlayer, players).value) +
                  " of " + std::to_string(players) + " (the autopilot seeking, or the brain on patrol); computer tanks: " +
                  Percent(WilsonShare(stuckComputer, computers).value) + " of " + std::to_string(computers) + ".");
    std::vector<std::pair<size_t, std::string>> worst;
    for (const auto& [spot, n] : spots) worst.emplace_back(n, spot);
    // Sorting through reverse iterators puts the largest counts first. The count leads the pair
    // for this reason; equal counts are ordered by the spot's text, backwards.
    std::sort(worst.rbegin(), worst.rend());
    std::vector<std::vector<std::string>> spotRows;
    for (size_t i = 0; i < std::min<size_t>(worst.size(), 12); ++i)
        spotRows.push_back({worst[i].second, std::to_string(worst[i].first)});
    if (!spotRows.empty()) page.Table({"where tanks got stuck (10 m cells)", "stuck periods"}, spotRows);

    // Battlefield places by map and size, then the missions by number.
    std::map<std::tuple<int, std::string, int>, std::pair<size_t, size_t>> limitByPlace;
    for (const Battle& b : battles) {
        const bool mission = b.mode == "missions";
        // The first part of the key is 0 for battlefields and 1 for missions, so battlefields come
        // first. The last part is the size's index or the mission's number, which sorts both as
        // numbers rather than as text.
        auto& c = limitByPlace[{mission, mission ? "" : b.map, mission ? b.mission : SizeIndex(b.size)}];
        c.first += b.result == "timeout";
        c.second++;
    }
    af::plot::BarChart limit{"Battles that ran into the time limit", "share of battles (95 % interval)"};
    limit.percent = true;
    for (const auto& [place, c] : limitByPlace) {
        // Places that never reached the limit are left out to keep the chart short. If none did,
        // the chart has no bars and a sentence takes its place.
        if (c.first == 0) continue;
        const Share s = WilsonShare(c.first, c.second);
        const auto& [mission, map, number] = place;
        // Gives "m7" for mission 7, or the map's name followed by a size such as "8v8".
        const std::string label = mission ? "m" + std::to_string(number) : map + " " + SizeLabel(number);
        limit.bars.push_back({label, s.value, s.low, s.high, std::to_string(c.first) + "/" + std::to_string(c.second), Orange});
    }
    if (limit.bars.empty())
        page.Paragraph("No battle ran into the time limit.");
    else
        page.Plot("time-limit.png", limit, "Only the places where it happened at least once.");

    // ---- failures
    if (!failures.empty()) {
        page.Heading("Failed workers (" + std::to_string(failures.size()) + ")");
        std::vector<std::vector<std::string>> rows;
        // Shows the first 20 failures only; the heading still gives the full number.
        for (size_t i = 0; i < std::min<size_t>(failures.size(), 20); ++i) {
            const std::string& tail = failures[i].stderrTail;
            // Keeps the last 300 bytes, since the message that explains a failure usually stands
            // at the end of the output.
            rows.push_back({failures[i].command, failures[i].reason, tail.size() > 300 ? tail.substr(tail.size() - 300) : tail});
        }
        page.Table({"command", "reason", "end of its error output"}, rows);
    }
    if (summary.unreadable > 0)
        page.Paragraph(std::to_string(summary.unreadable) + " lines of battles.jsonl could not be read.");

    // Written after all sections, when the pictures it links to are in place and the body is
    // complete.
    summary.page = reportFolder / "index.html";
    std::ofstream html(summary.page, std::ios::trunc);
    // The styles stand in the page itself, so the report folder can be copied elsewhere and opened
    // without other files. The body goes in as it is, because Page has already escaped its texts.
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Armorfall battle lab</title>\n"
         << "<style>body{font-family:DejaVu Sans,sans-serif;max-width:960px;margin:2em auto;color:#222}"
         << "figure{margin:1.5em 0}img{max-width:100%;border:1px solid #ddd}figcaption{color:#555;font-size:90%}"
         << "table{border-collapse:collapse;margin:1em 0;font-size:90%}td,th{border:1px solid #ccc;padding:3px 8px;"
         << "text-align:left}th{background:#f2f2f2}</style></head><body>\n"
         << "<h1>Armorfall battle lab</h1>\n<p>" << battles.size()
         << " battles from the run's battles.jsonl. Every share carries its 95 % Wilson interval; a win is a win "
            "of the player's side.</p>\n"
         << page.Body() << "</body></html>\n";
    if (!html) throw std::runtime_error("cannot write " + summary.page.string());
    return summary;
}

} // namespace lab
