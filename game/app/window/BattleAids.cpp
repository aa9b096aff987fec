#include "game/app/window/BattleAids.h"

#include "game/app/window/AimCanvas.h"
#include "game/app/window/AimMarks.h"
#include "game/app/window/BattleFeed.h"
#include "platform/engine/Engine.h"

namespace app {

void AddBattleAids(af::Engine& engine, const MouseLook& look) {
    af::Object* canvas = MakeAimCanvas(engine);
    canvas->AddComponent<BattleFeed>();
    canvas->AddComponent<AimMarks>(&look);
}

} // namespace app
