#pragma once
// Lets a player whose tank is gone watch the living tanks of their side: each call points the
// main camera at the next one, going round. Called by the multiplayer round controller.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class FollowCamera;
}

class TankController;

class CamSwitcher : public af::Component {
public:
    int _playerIndex = 0;  // the next position to show
    af::FollowCamera* mainCamera = nullptr;

    void SwitchCam(const std::vector<af::Handle<TankController>>& tankList);

protected:
    void OnCreate() override;
};
