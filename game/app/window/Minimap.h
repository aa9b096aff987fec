#pragma once
// The minimap in the bottom-left corner: the map drawn from above once per battle (the ground in
// its own colours, shaded by its slopes; houses, walls, rocks, trees and fences as they stand),
// the battle's play area outlined on it, and every frame the player's tank as an arrow along its
// hull, the allies as green dots, and the enemies the player knows of (ThreatPointers) as red
// ones. North (+Z) is up. Its size is in canvas units, and smaller on a short canvas, so on a
// phone it keeps its corner without crowding the controls (at the smallest scale 170 units are
// 128 pixels).
//
// A component on the aid canvas; the picture goes to the engine's PictureStore, which the
// renderer uploads from.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/ui/UiTypes.h"

namespace af {
class Object;
struct HeightfieldDesc;
struct MapData;
}

namespace app {

class ThreatPointers;

// The rectangle the battle is fought in, on the map (metres, centre and half sizes).
struct PlayArea {
    float centerX = 0, centerZ = 0, extentX = 0, extentZ = 0;
};

class Minimap : public af::Component {
public:
    static constexpr float Size = 210;          // canvas units
    static constexpr float SmallSize = 170;     // on a canvas less than SmallCanvas units high
    static constexpr float SmallCanvas = 600;
    static constexpr float LiftedSmallSize = 130;  // the same, with its corner lifted
    static constexpr int PictureSide = 256;     // pixels
    static constexpr const char* PictureKey = "play/minimap";

    // `mapData` (null in the tutorial) gives the battle's play area.
    Minimap(const ThreatPointers* threats, std::shared_ptr<const af::MapData> mapData)
        : threats(threats), mapData(std::move(mapData)) {}

    // The map's picture from its ground and the props under `props` (null: none): RGBA, rows
    // from the top, north up; `side` pixels square over the ground's whole extent.
    static std::vector<std::uint8_t> DrawPicture(const af::HeightfieldDesc& ground, const af::Object* props, int side);

    // Lifts the map's corner by `units` over the bottom-left margin, clear of what sits in the
    // corner below it (the tutorial's key legend).
    void LiftCorner(float units);

    // Canvas point of a world (x, z) inside the map widget, for tests.
    af::UiVec2 MapPoint(float x, float z) const;
    size_t DotsShown() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnAfterFrame() override;

private:
    af::Object* Dot(size_t index);

    std::optional<PlayArea> FindPlayArea() const;

    const ThreatPointers* threats = nullptr;
    std::shared_ptr<const af::MapData> mapData;
    af::Handle<af::Object> panel;
    af::Handle<af::Object> map;
    af::Handle<af::Object> playerArrow;
    std::vector<af::Handle<af::Object>> dots;
    float sizeX = 400, sizeZ = 400;
    float size = Size;
    float lift = 0;
    bool drawn = false;
};

} // namespace app
