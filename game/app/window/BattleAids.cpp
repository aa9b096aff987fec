/*
 * Sets up the battle aids for the running scene by creating two objects: one for effects, shell
 * stock and camera guard, and one canvas for everything drawn over the picture. The map is loaded
 * first because the minimap takes it when it is made. It works on the scene as it stands at the
 * call, so the scene's name and any tutorial manager must already be there.
 */
#include "game/app/window/BattleAids.h"

#include "game/app/window/AimCanvas.h"
#include "game/app/window/AimMarks.h"
#include "game/app/window/BattleFeed.h"
#include "game/app/window/CameraGuard.h"
#include "game/app/window/Minimap.h"
#include "game/tutorial/TutorialHud.h"
#include "game/tutorial/TutorialManager.h"
#include "game/app/window/ShellStock.h"
#include "game/app/window/ShotEffects.h"
#include "game/app/window/ThreatPointers.h"
#include "game/scenes/MapData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Engine.h"

namespace app {

void AddBattleAids(af::Engine& engine, const MouseLook& look, const af::InputSystem& input,
                   const std::filesystem::path& assetFolder) {
    // Stays null when the scene has no map file or the file cannot be read; the battle goes on
    // either way.
    std::shared_ptr<const af::MapData> map;
    const std::filesystem::path file = assetFolder / "maps" / (engine.SceneName() + ".json");
    if (std::filesystem::exists(file)) {
        try {
            map = std::make_shared<const af::MapData>(af::LoadMapData(assetFolder.string(), engine.SceneName()));
        } catch (const std::exception& e) {
            af::Log::Warning(std::string("play: the minimap shows no play area: ") + e.what());
        }
    }
    af::Object* effects = engine.CreateObject("ShotEffects");
    effects->AddComponent<ShotEffects>();
    effects->AddComponent<ShellStock>(&input);
    effects->AddComponent<CameraGuard>();
    af::Object* canvas = MakeAimCanvas(engine);
    canvas->AddComponent<BattleFeed>();
    // Made before the minimap, which is handed this pointer.
    auto* threats = canvas->AddComponent<ThreatPointers>();
    auto* minimap = canvas->AddComponent<Minimap>(threats, map);
    // The tutorial's key legend has the corner: the map stands on it.
    if (TutorialManager::instance(engine))
        minimap->LiftCorner(TutorialHud::KeyLegendHeight + TutorialHud::KeyLegendMargin);
    // AimMarks keeps the address of look, so look must outlive the scene's canvas.
    canvas->AddComponent<AimMarks>(&look);
}

} // namespace app
