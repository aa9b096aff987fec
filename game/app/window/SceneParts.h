#pragma once
// What the window's dressing needs of the running battle, read from a battle's hub or from the
// tutorial's: the player's tank, every tank, the main camera and the HUD pieces it restyles.
// Empty parts when neither runs (the menu).
#include <vector>

namespace af {
class Engine;
class FollowCamera;
class ImageView;
}

class TankController;

namespace app {

struct SceneParts {
    TankController* player = nullptr;
    std::vector<TankController*> tanks;  // the player's included
    af::FollowCamera* camera = nullptr;
    af::ImageView* reloadRing = nullptr;
    af::ImageView* fireImage = nullptr;
    bool tutorial = false;
};

SceneParts PartsOf(af::Engine& engine);

} // namespace app
