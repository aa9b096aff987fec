#pragma once
// One frame of the player's driving, as the devices gave it. The input layer's actions and the
// vehicle kit's on-screen controls each name their axes and buttons in the same namespace with
// the same enum names, so no file can see both; this plain record carries the values from the
// one (PlayerControls) to the other (KitBridge).
namespace af {
class Engine;
}

namespace app {

struct DriveCommand {
    float gas = 0;        // forward +1, reverse -1
    float steering = 0;   // right +1
    float turret = 0;     // right +1
    float elevation = 0;  // up +1
    bool fire = false;    // held: the gun fires whenever it has reloaded
};

// Writes the command into the scene's DrivingControls (the model behind the HUD's driving
// buttons), which hands it to the player's tank in its own frame step. Nothing without a scene.
void WriteToKit(af::Engine& engine, const DriveCommand& command);

} // namespace app
