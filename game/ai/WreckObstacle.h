#pragma once
// A wreck stands where its tank died until the battle ends, as solid as a house: the tank's
// destruction (TankController::DestroyTank) hands it here, and its footprint is added to the
// scene's navigation mesh, so the computer tanks and the autopilot plan their paths around it.
// Without that a route through the spot where a fight took place ran straight into the wrecks
// it left, and the tanks of both sides pushed into them for the rest of the battle.
#include <cstdint>

#include "platform/engine/Component.h"

namespace af {
class Object;
struct NavBox;
}

namespace WreckObstacle {

// Physics steps from a tank's destruction to its wreck's tiles in the mesh (0.2 s): the tiles are
// built on a thread of their own meanwhile, so the frame of a kill does not wait for them, and
// going in at a fixed step keeps a battle the same however fast the threads are.
inline constexpr int ApplySteps = 10;

// The wreck's colliders as one box on the ground: their points' extent in the wreck's own
// frame, turned by its heading, reaching 2 m below it (the ground under a tilted hull).
// False when it has no collider with points.
bool Footprint(const af::Object& wreck, af::NavBox& box);
// Queues the footprint for the engine's navigation mesh and puts a Marker on the wreck that
// applies it ApplySteps later; false when there is no changeable mesh or no footprint.
bool Mark(af::Object& wreck);

// On a wreck whose footprint is queued: puts its tiles into the mesh at its step, then goes.
class Marker : public af::Component {
public:
    explicit Marker(std::uint64_t ticket) : ticket(ticket) {}
    bool Applied() const { return applied; }

protected:
    void OnPhysicsStep() override;

private:
    std::uint64_t ticket;
    int steps = 0;
    bool applied = false;
};

} // namespace WreckObstacle
