#include "game/app/window/MenuPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "game/app/window/MenuSprites.h"
#include "game/data/PlayerData.h"
#include "game/data/TextTrim.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/MapData.h"
#include "game/scenes/TankTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneSnapshot.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshBounds.h"
#include "platform/visual/Sun.h"

namespace app {
namespace {

constexpr float DegToRad = 3.14159265358979f / 180.0f;

// Places the studio's camera, looking down by `pitch` and across by `yaw` (degrees), as near as
// it can be while every corner of the box stays inside `fill` of the picture.
void FitCamera(af::Object& camera, float fovDegrees, float aspect, const af::WorldBox& box, float pitch, float yaw,
               float fill) {
    const float tanY = std::tan(fovDegrees * 0.5f * DegToRad) * fill, tanX = tanY * aspect;
    const float p = pitch * DegToRad, y = yaw * DegToRad;
    const af::Quat rotation =
        af::Quat::LookRotation({std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)});
    const af::Vec3 centre = (box.min + box.max) * 0.5f;
    // With the camera at centre - forward * depth, a corner at offset o (in the camera's frame)
    // is inside when |o.x| <= tanX (o.z + depth) and likewise for y.
    float depth = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const af::Vec3 point{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                             corner & 4 ? box.max.z : box.min.z};
        const af::Vec3 o = rotation.Inverse() * (point - centre);
        depth = std::max({depth, std::fabs(o.x) / tanX - o.z, std::fabs(o.y) / tanY - o.z});
    }
    camera.SetPositionAndRotation(centre - rotation * af::Vec3{0, 0, depth}, rotation);
}

af::Object* Studio(af::Engine& studio, float fieldOfView, float fogDensity) {
    studio.CreateObject("Sun")->AddComponent<af::Sun>();  // the battle's
    af::Object* camera = studio.CreateObject("Camera");
    auto* view = camera->AddComponent<af::CameraView>();
    view->fieldOfView = fieldOfView;
    view->fogDensity = fogDensity;
    return camera;
}

} // namespace

MenuPictures::MenuPictures(af::Renderer& r, std::filesystem::path assets) : renderer(r), assetFolder(std::move(assets)) {
    std::string why;
    snapshot = af::SceneSnapshot::Create(renderer, &why);
    if (!snapshot) af::Log::Error("menu: no pictures of the tanks and maps: " + why);
}

MenuPictures::~MenuPictures() = default;

void MenuPictures::Begin(const PlayerData& record) {
    RegisterMenuSprites(renderer, record);
    queue.clear();
    if (!snapshot) return;
    try {
        definitions = TankTemplates::LoadAll(assetFolder);
    } catch (const std::exception& e) {
        af::Log::Error(std::string("menu: no tank pictures: ") + e.what());
        definitions.clear();
    }
    for (const TankDefinition& definition : definitions)
        if (const Tank* tank = record.GetTankByName(definition.name); tank && !tank->tankSprite.empty())
            queue.push_back({true, definition.name, tank->tankSprite});
    std::set<std::string> queued;
    for (const Mission& mission : record.missions)
        if (!mission.missionSprite.empty() && queued.insert(mission.missionSprite).second)
            queue.push_back({false, std::string(TrimText(mission.mapKey)), mission.missionSprite});
    // The order a player meets them in: the free tanks (the first screen shows one a side), the
    // maps (the mode and mission screens), then the tanks to buy.
    auto turn = [&](const Job& job) {
        if (!job.tank) return 1;
        const Tank* tank = record.GetTankByName(job.key);
        return tank && tank->price == 0 ? 0 : 2;
    };
    std::stable_sort(queue.begin(), queue.end(), [&](const Job& a, const Job& b) { return turn(a) < turn(b); });
    // Until its turn comes, each picture is a faint shade over the card it sits on, in its own
    // proportions (a sprite not yet registered would be drawn as a white box).
    for (const Job& job : queue) {
        const int w = (job.tank ? TankWidth : MapWidth) / 8, h = (job.tank ? TankHeight : MapHeight) / 8;
        std::vector<std::uint8_t> shade(static_cast<size_t>(w) * h * 4, 0);
        for (size_t i = 3; i < shade.size(); i += 4) shade[i] = PendingShadeAlpha;
        renderer.RegisterSprite(job.sprite, w, h, shade);
    }
}

bool MenuPictures::DrawNext() {
    if (queue.empty()) return false;
    const Job job = std::move(queue.front());
    queue.pop_front();
    if (job.tank) {
        for (const TankDefinition& d : definitions)
            if (d.name == job.key) DrawTank(d, job.sprite);
    } else {
        DrawMap(job.key, job.sprite);
    }
    return !queue.empty();
}

void MenuPictures::DrawAll(const PlayerData& record) {
    Begin(record);
    while (DrawNext()) {
    }
}

void MenuPictures::DrawTank(const TankDefinition& definition, const std::string& sprite) {
    af::Engine studio;
    af::Object* camera = Studio(studio, 30, 0);
    // Three-quarter view from the front left, a little from above.
    af::Object* model = TankTemplates::BuildModel(studio, definition);
    model->localRotation = af::Quat::AngleAxis(145, af::Vec3::Up());
    FitCamera(*camera, 30, static_cast<float>(TankWidth) / TankHeight, af::MeshWorldBounds(*model), 16, 0, 0.94f);
    std::string why;
    if (snapshot->DrawSprite(studio, sprite, TankWidth, TankHeight, &why))
        ++tanks;
    else
        af::Log::Error("menu: no picture of " + definition.name + ": " + why);
}

void MenuPictures::DrawMap(const std::string& mapKey, const std::string& sprite) {
    try {
        const af::MapData map = af::LoadMapData(assetFolder.string(), mapKey);
        af::Engine studio;
        af::Object* camera = Studio(studio, 40, 0.0015f);
        BuildMapGeometry(studio, map);
        // The middle of the map, where the fighting is, from above at a slant.
        const af::MapTerrain& t = map.terrain;
        af::WorldBox box;
        box.min = {t.MinX() * 0.45f, t.baseHeight - 2, t.MinZ() * 0.45f};
        box.max = {t.MaxX() * 0.45f, t.baseHeight + 8, t.MaxZ() * 0.45f};
        box.empty = false;
        FitCamera(*camera, 40, static_cast<float>(MapWidth) / MapHeight, box, 52, 30, 1.0f);
        std::string why;
        if (snapshot->DrawSprite(studio, sprite, MapWidth, MapHeight, &why))
            ++maps;
        else
            af::Log::Error("menu: no picture of the map " + map.mapKey + ": " + why);
    } catch (const std::exception& e) {
        af::Log::Error("menu: no picture of the map '" + mapKey + "': " + e.what());
    }
}

} // namespace app
