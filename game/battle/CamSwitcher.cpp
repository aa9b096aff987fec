/*
 * Narrows the given tanks to the survivors of the player's side, shows the one at the stored
 * position and keeps the following position for the next call.
 */
#include "game/battle/CamSwitcher.h"

#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/vehicle/FollowCamera.h"

void CamSwitcher::OnCreate() {
    mainCamera = GetEngine().FindFirst<af::FollowCamera>();
}

void CamSwitcher::SwitchCam(const std::vector<af::Handle<TankController>>& tankList) {
    const GameManager* hub = GameManager::instance(GetEngine());
    if (!hub || !hub->playerData || !mainCamera) return;
    std::vector<TankController*> living;
    for (TankController* tank : af::Targets(tankList))
        if (tank && !tank->IsDestroy() && tank->team == hub->playerData->currentPlayerAlly)
            living.push_back(tank);
    if (living.empty()) return;
    // Tanks may have died since the last call: with a stored position of 3 and two tanks left,
    // indexing would run past the end.
    if (_playerIndex >= static_cast<int>(living.size())) _playerIndex = 0;
    mainCamera->SetTarget(&living[static_cast<size_t>(_playerIndex)]->GetObject());
    mainCamera->Snap();
    if (++_playerIndex >= static_cast<int>(living.size())) _playerIndex = 0;
}
