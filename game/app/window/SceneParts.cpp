#include "game/app/window/SceneParts.h"

#include <algorithm>

#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"

namespace app {

SceneParts PartsOf(af::Engine& engine) {
    SceneParts parts;
    if (GameManager* hub = GameManager::instance(engine)) {
        parts.player = hub->playerController;
        for (TankController* tank : af::Targets(hub->allTanks))
            if (tank) parts.tanks.push_back(tank);
        // An online battle's hub does not list the player's own tank with the others.
        if (parts.player && std::find(parts.tanks.begin(), parts.tanks.end(), parts.player) == parts.tanks.end())
            parts.tanks.push_back(parts.player);
        parts.camera = hub->mainCamera;
        parts.reloadRing = hub->cooldownIndicator;
        parts.fireImage = hub->fireImage;
    } else if (TutorialManager* tutorial = TutorialManager::instance(engine)) {
        parts.tutorial = true;
        parts.player = tutorial->playerController;
        // The tanks are known once the tutorial has given the player one.
        if (parts.player)
            for (TankController* tank : {tutorial->allyTank, tutorial->germanyTank})
                if (tank) parts.tanks.push_back(tank);
        parts.camera = tutorial->mainCamera;
        parts.reloadRing = tutorial->cooldownIndicator;
        parts.fireImage = tutorial->fireImage;
    }
    return parts;
}

} // namespace app
