#pragma once
// A wreck stands where its tank died until the battle ends, as solid as a house: the tank's
// destruction (TankController::DestroyTank) hands it here, and its footprint is added to the
// scene's navigation mesh, so the computer tanks and the autopilot plan their paths around it.
// Without that a route through the spot where a fight took place ran straight into the wrecks
// it left, and the tanks of both sides pushed into them for the rest of the battle.
namespace af {
class Object;
struct NavBox;
}

namespace WreckObstacle {

// The wreck's colliders as one box on the ground: their points' extent in the wreck's own
// frame, turned by its heading, reaching 2 m below it (the ground under a tilted hull).
// False when it has no collider with points.
bool Footprint(const af::Object& wreck, af::NavBox& box);
// Adds the footprint to the engine's navigation mesh; false when there is no changeable mesh
// or no footprint.
bool Mark(const af::Object& wreck);

} // namespace WreckObstacle
