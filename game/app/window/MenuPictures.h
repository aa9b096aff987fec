#pragma once
// The pictures the menu shows, drawn once after the window opens, so that what the player buys
// looks as it does in battle: every tank rendered from its own model (three-quarter view, the
// battle's sun), every map seen from above for the mission buttons, and the icons and crew
// portraits (MenuSprites). Each is registered under the key the catalogue names (a tank's
// tankSprite, a mission's missionSprite, a crew member's avatar). A picture that cannot be drawn
// is logged and left out; its widget then keeps the faint shade that stands in for every
// picture until it is drawn. The icons come at once; the tanks and maps
// one a frame after the first menu frame is on screen (DrawNext), so the menu opens without
// waiting for a dozen small renders.
#include <filesystem>
#include <memory>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/scenes/TankTemplates.h"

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
    // A queued picture's stand-in: black at this opacity (of 255) over the card.
    static constexpr std::uint8_t PendingShadeAlpha = 60;

    MenuPictures(af::Renderer& renderer, std::filesystem::path assetFolder);
    ~MenuPictures();

    // The icons now, the tanks and maps queued for DrawNext.
    void Begin(const PlayerData& record);
    // Draws the next queued picture; false when none is left.
    bool DrawNext();
    // Everything at once (tests, tools).
    void DrawAll(const PlayerData& record);
    int TanksDrawn() const { return tanks; }
    int MapsDrawn() const { return maps; }

private:
    void DrawTank(const TankDefinition& definition, const std::string& sprite);
    void DrawMap(const std::string& mapKey, const std::string& sprite);

    struct Job {
        bool tank;
        std::string key;     // tank or map key
        std::string sprite;
    };

    af::Renderer& renderer;
    std::filesystem::path assetFolder;
    std::unique_ptr<af::SceneSnapshot> snapshot;
    std::vector<TankDefinition> definitions;
    std::deque<Job> queue;
    int tanks = 0;
    int maps = 0;
};

} // namespace app
