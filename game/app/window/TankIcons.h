#pragma once
// The small pictures of the tank types in the battle HUD's team bars, each drawn from the tank's
// own model: side on, its front to the right, by the renderer's offscreen snapshot
// (SceneSnapshot), once per run as the first battle is built behind its loading screen, and
// registered on the renderer under Key(tank name) for the bars' pictures to name.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/scenes/TankTemplates.h"

namespace af {
class Renderer;
class SceneSnapshot;
}

namespace app {

class TankIcons {
public:
    static constexpr int Width = 96;  // pixels: twice as wide as high, as the bars' picture
    static constexpr int Height = 48;
    static std::string Key(const std::string& tankName) { return "play/tank-icon:" + tankName; }

    TankIcons(af::Renderer& renderer, std::filesystem::path assetFolder);
    ~TankIcons();

    // Every tank type's picture, the first time (later calls do nothing). A picture that cannot
    // be drawn is logged; its bars then show their plain backing.
    void DrawOnce();
    int Drawn() const { return drawn; }
    // One tank's picture, for tests: RGBA rows from the top, empty (with the reason) on failure.
    static std::vector<std::uint8_t> Draw(af::SceneSnapshot& snapshot, const TankDefinition& tank, std::string* error);

private:
    af::Renderer& renderer;
    std::filesystem::path assetFolder;
    std::unique_ptr<af::SceneSnapshot> snapshot;
    bool done = false;
    int drawn = 0;
};

} // namespace app
