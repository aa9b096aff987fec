#pragma once
// `armorfall lab`: plays the grid of battles the user chose in parallel workers into
// DIR/battles.jsonl (resumable), writes the work list as DIR/worklist.txt, and ends with the
// report; `armorfall lab report DIR` writes the report of what DIR holds; `--list-only` only
// writes the work list, for GNU parallel or a cluster's scheduler (docs/lab.md).
#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lab {

class LabCommandLine {
public:
    explicit LabCommandLine(CLI::App& cli);
    bool Parsed() const;
    int Run();

private:
    int RunGrid();
    int RunReport(const std::string& folder);

    CLI::App* command = nullptr;
    CLI::App* report = nullptr;
    std::vector<std::string> maps, sizes, sides, tanks, pilots;
    std::vector<std::string> missions;
    std::string seeds = "1..20";
    std::string out = "lab";
    std::string reportDir;
    std::string assetDir;
    double timeLimit = 600;
    double battleTimeout = 300;
    int jobs = 0;
    bool listOnly = false;
    bool noReport = false;
};

} // namespace lab
