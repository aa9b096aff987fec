/*
 * Adds gold to the current player's record and then saves.
 */
#include "game/rewards/GoldPayout.h"

#include "game/data/GameDataContainer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace Vex::Utils {

bool PayGold(af::Engine& engine, int count) {
    GameDataContainer* container = GameDataContainer::Instance(engine);
    PlayerData* record = container ? container->CurrentPlayerData() : nullptr;
    if (!record) {
        af::Log::Error("rewards: no progress record to pay " + std::to_string(count) + " gold into");
        return false;
    }
    // The gold is added before the save, so paying again after a failed save would count it twice.
    record->gold += static_cast<float>(count);
    return container->SaveData && container->SaveData->Save();
}

} // namespace Vex::Utils
