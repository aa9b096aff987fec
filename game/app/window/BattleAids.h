#pragma once
// What the window puts over a battle to help the player aim and read it at a glance: the aid
// canvas with the aim's marks and the sight, the pointers toward enemies, hit marks and the kill
// feed, the minimap, and the shots' visual effects. Added to each battle scene (and the
// tutorial's) once its builder has run, beside the BattleDressing; the rules never see any of it.
namespace af {
class Engine;
}

namespace app {

class MouseLook;

void AddBattleAids(af::Engine& engine, const MouseLook& look);

} // namespace app
