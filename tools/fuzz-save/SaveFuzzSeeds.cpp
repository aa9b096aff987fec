// Writes the fuzzer's seed corpus: valid saves of a few progress states, each as a whole file
// and as a bare payload. Usage: save_fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/data/Catalogue.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"

using namespace Assets::Scripts;

// Loads the authored catalogue into one record, changes it in stages and writes a save after each
// stage. The stages build on each other, so their order decides what every seed holds.
int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: save_fuzz_seeds <folder>\n  writes valid save files to seed the save fuzzer\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    PlayerData record = Catalogue::Load(std::string(ARMORFALL_ASSETS) + "/catalogue.json");
    int written = 0;
    auto write = [&](const std::string& name) {
        const SaveData save = SaveDataContainer::BuildSave(record);
        const std::string file = EncodeSaveFile(save);
        std::ofstream(folder / (name + ".dat"), std::ios::binary) << file;
        // The payload seed is the same file without its first HeaderSize bytes, so both forms
        // carry one state.
        std::ofstream(folder / (name + ".payload"), std::ios::binary) << file.substr(SaveFormat::HeaderSize);
        written += 2;
    };
    write("new-player");
    record.gold = 4321.5f;
    record.ammoAmount = 17;
    record.repairKit.amount = 3;
    for (size_t i = 0; i < record.tanks.size(); i += 2) {
        record.tanks[i].unlock = true;
        // The remainder keeps progress within 0 to 10: tank 4 gets 4, tank 12 gets 1.
        for (auto& entry : record.tanks[i].upgradeProgress) entry.upgradeProgress = static_cast<int>(i) % 11;
    }
    // Halving rounds down, so five missions would unlock the first two.
    for (size_t i = 0; i < record.missions.size() / 2; ++i) record.missions[i].unlock = true;
    for (auto& member : record.tankCrew.tankCrewMembers) {
        member.setup.back().unlock = true;
        member.setup.back().current = true;
        member.upgradeProgress = 2;
    }
    write("mid-campaign");
    // Cuts the lists after the other seeds are written, which gives a save whose arrays are
    // shorter than those of a longer catalogue.
    record.tanks.resize(2);
    record.missions.resize(1);
    record.tankCrew.tankCrewMembers.resize(1);
    write("short-arrays");
    std::printf("%d seeds written to %s\n", written, folder.c_str());
    return 0;
}
