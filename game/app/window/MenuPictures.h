#pragma once
// The pictures the menu shows, drawn once when the window opens, so that what the player buys
// looks as it does in battle: every tank rendered from its own model (three-quarter view, the
// battle's sun), every map seen from above for the mission buttons, and the icons and crew
// portraits (MenuSprites). Each is registered under the key the catalogue names (a tank's
// tankSprite, a mission's missionSprite, a crew member's avatar). A picture that cannot be drawn
// is logged and left out; its widget then shows none.
#include <filesystem>
#include <memory>
#include <string>

class PlayerData;

namespace af {
class Renderer;
class SceneSnapshot;
}

namespace app {

class MenuPictures {
public:
    static constexpr int TankWidth = 384, TankHeight = 224;
    static constexpr int MapWidth = 320, MapHeight = 200;

    MenuPictures(af::Renderer& renderer, std::filesystem::path assetFolder);
    ~MenuPictures();

    void DrawAll(const PlayerData& record);
    int TanksDrawn() const { return tanks; }
    int MapsDrawn() const { return maps; }

private:
    void DrawTanks(const PlayerData& record);
    void DrawMaps(const PlayerData& record);

    af::Renderer& renderer;
    std::filesystem::path assetFolder;
    std::unique_ptr<af::SceneSnapshot> snapshot;
    int tanks = 0;
    int maps = 0;
};

} // namespace app
