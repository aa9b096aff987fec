#pragma once
// The room as the combat rules see it (the engine's NetworkSession service): who is master,
// the networked object of a view id, and the round controller's bookkeeping. Added by the
// multiplayer service when a room is joined and removed when it is left.
#include "game/combat/NetworkView.h"

class MultiplayerService;

class RoomSession : public NetworkSession {
public:
    RoomSession(af::Engine& engine, MultiplayerService& service) : engine(engine), service(service) {}

    bool IsMasterClient() const override;
    NetworkView* FindView(std::int32_t viewId) const override;
    void OnTankDestrroy(TankController& tank) override;
    void ShowSwitchCamButton() override;

private:
    af::Engine& engine;
    MultiplayerService& service;
};
