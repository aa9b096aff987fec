// Feeds arbitrary bytes to the save decoder, both as a whole file and as a bare payload (so the
// fuzzer gets past the checksum), then lays every decoded save over the authored record as a
// start-up would. Anything but a clean rejection or a sound record is a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "game/data/Catalogue.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Log.h"

using namespace Assets::Scripts;

namespace {

const PlayerData* authored = nullptr;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "save fuzz: %s\n", what);
        std::abort();
    }
}

void Exercise(const SaveNode& root) {
    SaveData saved;
    try {
        saved = BindSaveRoot<SaveData>(root);
    } catch (const SaveFormatError&) {
        return;
    } catch (const SaveRootError&) {
        return;
    }
    // Encoding what was decoded and decoding it again must give the same graph.
    const std::string once = EncodeSaveFile(saved);
    const SaveData again = DecodeSaveFile<SaveData>(
        std::span(reinterpret_cast<const std::uint8_t*>(once.data()), once.size()));
    Check(EncodeSaveFile(again) == once, "re-encoding a decoded save changed it");

    PlayerData record = *authored;
    SaveDataContainer::Apply(record, saved, false);
    if (!Catalogue::CheckProgress(record).empty()) return;  // the load would reject it
    // What the game rules then rely on.
    for (const Tank& tank : record.tanks)
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t) {
            const auto type = static_cast<UpgradeData::UpgradeType>(t);
            Check(tank.FindProgress(type) != nullptr, "a tank lost a progress entry");
            Check(record.FindUpgradeData(type) != nullptr, "the upgrade table lost a row");
        }
    Check(record.tanks.size() == authored->tanks.size(), "the tank list changed length");
    Check(record.CurrentPlayerTankIndex() == authored->CurrentPlayerTankIndex(), "the selected tank moved");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    af::Log::SetSink([](af::LogLevel, std::string_view) {});
    static const PlayerData record = Catalogue::Load(std::string(ARMORFALL_ASSETS) + "/catalogue.json");
    authored = &record;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        Exercise(ParseSaveFile(bytes));
    } catch (const SaveFormatError&) {
    }
    try {
        Exercise(ParseSavePayload(bytes));
    } catch (const SaveFormatError&) {
    }
    return 0;
}
