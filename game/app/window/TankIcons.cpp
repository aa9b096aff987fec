/*
 * Renders a side view of each tank type's model into a small image and registers it as a sprite.
 * DrawOnce makes the snapshot, loads the definitions and passes them one by one to Draw, which
 * builds a throwaway scene with its own sun, camera and model. Failures are logged and leave the
 * sprite unregistered.
 */
#include "game/app/window/TankIcons.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneSnapshot.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshBounds.h"
#include "platform/visual/Sun.h"

namespace app {
namespace {

constexpr float FieldOfView = 18;  // narrow: nearly flat, as a side view should be
constexpr float Pitch = 6;         // degrees from above, so the top of the hull shows a little

} // namespace

TankIcons::TankIcons(af::Renderer& r, std::filesystem::path assets) : renderer(r), assetFolder(std::move(assets)) {}

// Defined here, where SceneSnapshot is a complete type, because the unique_ptr must be able to
// delete it.
TankIcons::~TankIcons() = default;

std::vector<std::uint8_t> TankIcons::Draw(af::SceneSnapshot& snapshot, const TankDefinition& tank, std::string* error) {
    af::Engine studio;
    studio.CreateObject("Sun")->AddComponent<af::Sun>();
    af::Object* camera = studio.CreateObject("Camera");
    auto* view = camera->AddComponent<af::CameraView>();
    view->fieldOfView = FieldOfView;
    view->fogDensity = 0;
    af::Object* model = TankTemplates::BuildModel(studio, tank);
    const af::WorldBox box = af::MeshWorldBounds(*model);
    // From the tank's right, looking along -X: its front (+Z) is to the right of the picture.
    const af::Vec3 centre = (box.min + box.max) * 0.5f, half = (box.max - box.min) * 0.5f;
    // Shrinking the tangent by 0.92 moves the camera back and leaves a margin round the model.
    const float tanY = std::tan(FieldOfView * 0.5f * af::DegToRad) * 0.92f;
    const float tanX = tanY * static_cast<float>(Width) / static_cast<float>(Height);
    // Takes the larger of the distances that length and height ask for, plus half.x so the near
    // side fits too. With halves of 1.5, 1.2 and 3.5 m, length asks for 12.0 and height for 8.2,
    // so the camera stands 13.5 m off.
    const float depth = std::max(half.z / tanX, half.y / tanY) + half.x;
    const float p = Pitch * af::DegToRad;
    const af::Vec3 back{std::cos(p), std::sin(p), 0};
    camera->SetPositionAndRotation(centre + back * depth, af::Quat::LookRotation(-back));
    return snapshot.Draw(studio, Width, Height, error);
}

void TankIcons::DrawOnce() {
    if (done) return;
    // Set before the work, so a failed attempt is not repeated either.
    done = true;
    std::string why;
    snapshot = af::SceneSnapshot::Create(renderer, &why);
    if (!snapshot) {
        af::Log::Error("play: no pictures in the team bars: " + why);
        return;
    }
    std::vector<TankDefinition> tanks;
    try {
        tanks = TankTemplates::LoadAll(assetFolder);
    } catch (const std::exception& e) {
        af::Log::Error(std::string("play: no pictures in the team bars: ") + e.what());
        return;
    }
    for (const TankDefinition& tank : tanks) {
        const std::vector<std::uint8_t> pixels = Draw(*snapshot, tank, &why);
        if (pixels.empty() || !renderer.RegisterSprite(Key(tank.name), Width, Height, pixels)) {
            af::Log::Error("play: no picture of " + tank.name + " for its team bars: " + why);
            continue;
        }
        ++drawn;
    }
    snapshot.reset();  // its GPU copies go; the pictures stay registered
}

} // namespace app
