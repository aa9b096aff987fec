/*
 * Draws the battle's map once from the terrain heights and the props, then moves markers over it
 * after each frame. OnCreate builds the hidden panel, OnFirstFrame paints the picture, hands it to
 * the picture store and adds the play area's outline, and OnAfterFrame does nothing until that has
 * succeeded. Picture, outline and markers share one mapping: the ground is centred on the world
 * origin, x runs right and z runs up, so z is negated wherever it becomes a row or a canvas y.
 */
#include "game/app/window/Minimap.h"

#include <algorithm>
#include <cmath>

#include "game/app/window/HudSprites.h"
#include "game/app/window/SceneParts.h"
#include "game/app/window/ThreatPointers.h"
#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/canvas/CanvasWidgets.h"
#include "game/battle/MissionManager.h"
#include "game/combat/TankController.h"
#include "game/scenes/MapData.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/MeshVisual.h"

namespace app {
namespace {

constexpr af::UiColor Ally{0.45f, 0.95f, 0.4f, 1};
constexpr af::UiColor Enemy{1.0f, 0.3f, 0.22f, 1};
constexpr af::UiColor Player{1.0f, 0.85f, 0.25f, 1};
constexpr float Border = 4;

struct Rgb {
    float r, g, b;
};

// Takes the first band whose upper limit reaches the height, so the bands must be listed from low
// to high. Ground above the last limit keeps the last band's colour, and a ground without bands
// gets a plain green.
Rgb Ground(const af::HeightfieldDesc& desc, float height) {
    for (const af::HeightBand& band : desc.bands)
        if (height <= band.upTo) return {band.color.r, band.color.g, band.color.b};
    if (!desc.bands.empty()) return {desc.bands.back().color.r, desc.bands.back().color.g, desc.bands.back().color.b};
    return {0.42f, 0.55f, 0.28f};
}

// What a prop looks like from above, by the name the scene builder gives it (its kind): its
// colour, whether it is drawn round, and how far it reaches past its collider.
bool PropLook(const std::string& name, Rgb& colour, bool& round, float& grow) {
    af::MapPropKind kind;
    // A name that is no known kind makes DrawPicture skip the prop.
    if (!af::ParseMapPropKind(name, kind)) return false;
    round = false;
    grow = 0;
    switch (kind) {
    case af::MapPropKind::House: colour = {0.55f, 0.25f, 0.19f}; break;
    case af::MapPropKind::Wall: colour = {0.6f, 0.58f, 0.53f}; break;
    case af::MapPropKind::Rock: colour = {0.5f, 0.49f, 0.46f}, round = true; break;
    case af::MapPropKind::Rubble: colour = {0.45f, 0.42f, 0.38f}; break;
    case af::MapPropKind::Wood: colour = {0.5f, 0.38f, 0.22f}; break;
    // The growth is in metres over the full width, and DrawPicture gives half to each side: 0.6
    // adds 0.3 m all round.
    case af::MapPropKind::Fence: colour = {0.45f, 0.34f, 0.22f}, grow = 0.6f; break;
    case af::MapPropKind::Tree: colour = {0.17f, 0.34f, 0.16f}, round = true, grow = 3.5f; break;  // the crown
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> Minimap::DrawPicture(const af::HeightfieldDesc& ground, const af::Object* props, int side) {
    // Filling with 255 makes the picture opaque; the last loop writes only red, green and blue.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(side) * side * 4, 255);
    std::vector<Rgb> colour(static_cast<size_t>(side) * side);
    const float cellX = ground.sizeX / static_cast<float>(side), cellZ = ground.sizeZ / static_cast<float>(side);
    // Gives the world position of a pixel's centre. On a 400 m ground drawn 256 pixels wide a cell
    // is 1.5625 m, so column 0 lies at x = -199.22.
    auto world = [&](int px, int py) {
        // North up: the top row is the map's far (+Z) edge.
        return std::pair{-ground.sizeX / 2 + (static_cast<float>(px) + 0.5f) * cellX,
                         ground.sizeZ / 2 - (static_cast<float>(py) + 0.5f) * cellZ};
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const auto [wx, wz] = world(x, y);
            const float h = af::SampleHeight(ground, wx, wz);
            // Light from the north-west: slopes facing it brighter, the others darker.
            const float east = af::SampleHeight(ground, wx + cellX, wz) - af::SampleHeight(ground, wx - cellX, wz);
            const float north = af::SampleHeight(ground, wx, wz + cellZ) - af::SampleHeight(ground, wx, wz - cellZ);
            // The height differences span two cells and are scaled by the cell width, so the
            // contrast depends on steepness and not on the picture's resolution. The clamp keeps
            // cliffs from turning black or washing out.
            const float shade = std::clamp(1.0f + (north - east) * 0.6f / std::max(cellX, 0.1f), 0.7f, 1.25f);
            const Rgb g = Ground(ground, h);
            colour[static_cast<size_t>(y) * side + x] = {g.r * shade, g.g * shade, g.b * shade};
        }
    if (props)
        for (const af::Object* prop : props->Children()) {
            Rgb c{};
            bool round = false;
            float grow = 0;
            if (!prop->IsActive() || !PropLook(prop->Name(), c, round, grow)) continue;
            const auto* box = prop->GetComponent<af::BoxCollider>();
            // A prop without a box collider is drawn as one metre square.
            const af::Vec3 size = box ? box->size : af::Vec3::One();
            const af::Vec3 at = prop->Position();
            const af::Vec3 along = prop->Forward(), across = prop->Right();
            const float halfX = size.x / 2 + grow / 2, halfZ = size.z / 2 + grow / 2;
            // The half diagonal covers the footprint however the prop is turned. The extra metre
            // leaves room for thin props, which are widened below.
            const float reach = std::hypot(halfX, halfZ) + 1;
            // The pixel range is cut to the picture, so a prop standing over the edge never writes
            // outside the buffer.
            const int x0 = std::max(0, static_cast<int>((at.x - reach + ground.sizeX / 2) / cellX));
            const int x1 = std::min(side - 1, static_cast<int>((at.x + reach + ground.sizeX / 2) / cellX));
            // Rows count down from the north edge, so the prop's northern reach gives the first
            // row.
            const int y0 = std::max(0, static_cast<int>((ground.sizeZ / 2 - at.z - reach) / cellZ));
            const int y1 = std::min(side - 1, static_cast<int>((ground.sizeZ / 2 - at.z + reach) / cellZ));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const auto [wx, wz] = world(x, y);
                    const float dx = wx - at.x, dz = wz - at.z;
                    // The offset is measured along the prop's own axes, which lets a turned house
                    // be tested as an upright rectangle.
                    const float u = dx * across.x + dz * across.z, v = dx * along.x + dz * along.z;
                    // A rectangle is at least half a cell to each side, or a thin wall could slip
                    // between pixel centres and vanish. With 1.5625 m cells, a wall 0.2 m thick is
                    // tested with 0.78 m instead of 0.1 m. Round props are tested as an ellipse.
                    const bool inside = round ? std::hypot(u / halfX, v / halfZ) <= 1
                                              : std::fabs(u) <= std::max(halfX, cellX / 2) && std::fabs(v) <= std::max(halfZ, cellZ / 2);
                    // Where props overlap, the later child covers the earlier one.
                    if (inside) colour[static_cast<size_t>(y) * side + x] = c;
                }
        }
    for (size_t i = 0; i < colour.size(); ++i) {
        // Shading can lift a channel above 1, so it is clamped before the conversion, which would
        // otherwise overflow the byte.
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(std::clamp(colour[i].r, 0.0f, 1.0f) * 255);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(std::clamp(colour[i].g, 0.0f, 1.0f) * 255);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(std::clamp(colour[i].b, 0.0f, 1.0f) * 255);
    }
    return rgba;
}

void Minimap::LiftCorner(float units) {
    // The lift is remembered as well as applied, because OnAfterFrame picks a smaller size for a
    // lifted map on a short canvas.
    lift = units;
    if (af::Object* p = panel.Get()) af::EnsureWidgetRect(*p).position = {12, -12 - units};
}

void Minimap::OnCreate() {
    af::Engine& engine = GetEngine();
    af::Object* p = canvas::Pinned(engine, &GetObject(), "Minimap", canvas::BottomLeft, {12, -12}, {size, size});
    canvas::Image(p, {0.03f, 0.04f, 0.03f, 0.85f});
    af::Object* m = canvas::Stretch(engine, p, "Map", {Border, Border, Border, Border});
    canvas::Image(m, {1, 1, 1, 0.92f})->sprite = PictureKey;
    panel.Reset(p);
    map.Reset(m);
    // Anchored at the map's top left and held by its centre, so a MapPoint result can be used
    // directly as its position. The dots are placed the same way.
    af::Object* arrow = canvas::Placed(engine, m, "Player", canvas::TopLeft, canvas::Center, {0, 0}, {18, 18});
    canvas::Image(arrow, Player)->sprite = HudArrowSprite;
    playerArrow.Reset(arrow);
    p->SetActive(false);  // until there is a map to show
}

void Minimap::OnFirstFrame() {
    af::Engine& engine = GetEngine();
    af::Object* ground = engine.Find("Terrain");
    const af::MeshVisual* mesh = ground ? ground->GetComponent<af::MeshVisual>() : nullptr;
    const af::HeightfieldDesc* desc = mesh ? mesh->Heightfield() : nullptr;
    af::PictureStore* store = engine.Service<af::PictureStore>();
    // Without a heightfield or a picture store the panel stays hidden and the per-frame work never
    // starts.
    if (!desc || !store) return;
    // Set before anything is placed, since the outline and MapPoint both divide by these sizes.
    sizeX = desc->sizeX;
    sizeZ = desc->sizeZ;
    store->Put(PictureKey, PictureSide, PictureSide, DrawPicture(*desc, engine.Find("Props"), PictureSide));
    // The play area's outline: a frame held by its anchors at the area's share of the map (so it
    // follows the map's size), four thin bars along its inside.
    if (const std::optional<PlayArea> area = FindPlayArea()) {
        af::Object* outline = engine.CreateObject("PlayArea", map.Get());
        af::WidgetRect& r = af::EnsureWidgetRect(*outline);
        // Anchors are shares of the map, from its top left. On a 400 m map, an area centred at x =
        // 50 with half size 100 runs from 0.375 to 0.875. An area reaching past the map is cut at
        // its edge.
        r.anchorMin = {std::clamp((area->centerX - area->extentX) / sizeX + 0.5f, 0.0f, 1.0f),
                       std::clamp(0.5f - (area->centerZ + area->extentZ) / sizeZ, 0.0f, 1.0f)};
        r.anchorMax = {std::clamp((area->centerX + area->extentX) / sizeX + 0.5f, 0.0f, 1.0f),
                       std::clamp(0.5f - (area->centerZ - area->extentZ) / sizeZ, 0.0f, 1.0f)};
        r.sizeDelta = {0, 0};
        const af::UiColor edge{1.0f, 0.9f, 0.45f, 0.75f};
        // Start and end anchors of the top, bottom, left and right bars.
        const af::UiVec2 anchors[4][2] = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}};
        for (const auto& a : anchors) {
            af::Object* side = engine.CreateObject("Edge", outline);
            af::WidgetRect& e = af::EnsureWidgetRect(*side);
            e.anchorMin = a[0];
            e.anchorMax = a[1];
            // Holding each bar by its starting corner makes its two units of thickness grow
            // inward, from the bottom and right edges too.
            e.pivot = {a[0].x, a[0].y};
            e.sizeDelta = {a[0].x == a[1].x ? 2.0f : 0.0f, a[0].y == a[1].y ? 2.0f : 0.0f};
            canvas::Image(side, edge);
        }
        // The outline was created after the arrow and would otherwise cover it.
        playerArrow->SetAsLastSibling();
    }
    panel->SetActive(true);
    drawn = true;
}

std::optional<PlayArea> Minimap::FindPlayArea() const {
    // The spawner's area: the first of the mission's type, as the map's own list has them.
    const GameManager* hub = GameManager::instance(GetEngine());
    const Area* current = hub && hub->missionManager ? hub->missionManager->currentArea : nullptr;
    // With no area found, the map is still shown, only without an outline.
    if (!mapData || !current) return std::nullopt;
    const af::MapArea* a = mapData->FindArea(static_cast<int>(current->areatype));
    if (!a) return std::nullopt;
    return PlayArea{a->centerX, a->centerZ, a->extentX, a->extentZ};
}

af::UiVec2 Minimap::MapPoint(float x, float z) const {
    const float inner = size - 2 * Border;
    // With a size of 210 the inner side is 202, so x = 100, z = 100 on a 400 m map gives (151.5,
    // 50.5). Points off the map are not clamped.
    return {(x / sizeX + 0.5f) * inner, (0.5f - z / sizeZ) * inner};
}

size_t Minimap::DotsShown() const {
    return static_cast<size_t>(std::count_if(dots.begin(), dots.end(), [](const auto& d) { return d && d->IsActive(); }));
}

// Dots are created on demand and reused by index in later frames, so the list only grows to the
// largest number needed at once.
af::Object* Minimap::Dot(size_t index) {
    while (dots.size() <= index) {
        af::Object* dot = canvas::Placed(GetEngine(), map.Get(), "Dot", canvas::TopLeft, canvas::Center, {0, 0}, {10, 10});
        canvas::Image(dot, Ally)->sprite = HudDiscSprite;
        dots.emplace_back(dot);
        if (af::Object* arrow = playerArrow.Get()) arrow->SetAsLastSibling();  // the player on top
    }
    return dots[index].Get();
}

void Minimap::OnAfterFrame() {
    if (!drawn) return;
    // A short canvas (a phone's) gets the smaller map: the corner is shared with the controls.
    if (const auto* root = GetObject().GetComponent<af::UiRoot>()) {
        const af::UiVec2 screen = root->ScreenSize();
        const bool shortCanvas = root->CanvasSizeFor(screen.x, screen.y).y < SmallCanvas;
        // The size must be settled before any marker is placed, because MapPoint scales by it.
        const float wanted = !shortCanvas ? Size : lift > 0 ? LiftedSmallSize : SmallSize;
        if (wanted != size) {
            size = wanted;
            af::EnsureWidgetRect(*panel.Get()).sizeDelta = {size, size};
        }
    }
    const SceneParts scene = PartsOf(GetEngine());
    const TankController* player = scene.player;
    size_t used = 0;
    for (const TankController* tank : scene.tanks) {
        if (tank == player || tank->IsDestroy()) continue;
        const bool ally = player && tank->team == player->team;
        // Without a threat tracker no enemy is shown; without a player no tank counts as an ally.
        if (!ally && !(threats && threats->IsKnown(tank))) continue;
        af::Object* dot = Dot(used++);
        dot->SetActive(true);
        const af::Vec3 at = tank->GetObject().Position();
        af::EnsureWidgetRect(*dot).position = MapPoint(at.x, at.z);
        dot->GetComponent<af::ImageView>()->color = ally ? Ally : Enemy;
    }
    // Hides dots left over from a frame that needed more.
    for (size_t i = used; i < dots.size(); ++i) dots[i]->SetActive(false);
    af::Object* arrow = playerArrow.Get();
    arrow->SetActive(player && !player->IsDestroy());
    if (player) {
        const af::Object& hull = player->GetObject();
        const af::Vec3 f = hull.Forward();
        af::EnsureWidgetRect(*arrow).position = MapPoint(hull.Position().x, hull.Position().z);
        // The heading is 0 degrees facing north (+Z) and 90 facing +X, hence x before z in atan2.
        arrow->GetComponent<af::ImageView>()->rotation = std::atan2(f.x, f.z) * af::RadToDeg;
    }
}

} // namespace app
