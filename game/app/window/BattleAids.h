#pragma once
// What the window puts over a battle to help the player aim and read it at a glance: the aid
// canvas with the aim's marks and the sight, the pointers toward enemies, hit marks and the kill
// feed, the minimap, and the shots' visual effects. Added to each battle scene (and the
// tutorial's) once its builder has run, beside the BattleDressing; the rules never see any of it.
#include <filesystem>

namespace af {
class Engine;
class InputSystem;
}

namespace app {

class MouseLook;

// The map's play area is read from `assetFolder`'s map of the running scene, when it has one.
void AddBattleAids(af::Engine& engine, const MouseLook& look, const af::InputSystem& input,
                   const std::filesystem::path& assetFolder);

} // namespace app
