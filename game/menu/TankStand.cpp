/*
 * Keeps a model of the current tank on a rotating turntable and aims the camera at it. ShowTank
 * replaces the model, MeasureModel turns its bounds into `target` and `radius`, and Frame turns
 * those and the view area into a camera pose. The pose is worked out anew after each frame, so a
 * resized window or a new model needs no further call.
 */
#include "game/menu/TankStand.h"

#include <algorithm>
#include <cmath>

#include "game/data/PlayerData.h"
#include "game/menu/MenuAccess.h"
#include "game/scenes/TankTemplates.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshBounds.h"

namespace {

constexpr float DegToRad = 3.14159265358979f / 180.0f;

} // namespace

TankStand::Pose TankStand::Frame(const af::Vec3& target, float radius, const af::UiBox& area, float screenW,
                                 float screenH, float fovDegrees, float pitchDegrees, float fillShare) {
    const float w = std::max(screenW, 1.0f), h = std::max(screenH, 1.0f);
    const float tanHalf = std::tan(std::clamp(fovDegrees, 5.0f, 170.0f) * 0.5f * DegToRad);
    const float aspect = w / h;
    // The area's centre as a direction in the camera's frame (x right, y up, z forward).
    const float nx = (area.x + area.w * 0.5f) / w * 2 - 1;
    // Screen y grows downward and camera y upward, hence the flip: a centre a quarter of the way
    // down gives 1 - 0.25 * 2 = 0.5.
    const float ny = 1 - (area.y + area.h * 0.5f) / h * 2;
    const af::Vec3 direction{nx * tanHalf * aspect, ny * tanHalf, 1};
    // Far enough that the sphere takes `fill` of the area's smaller half-extent (in tangents).
    const float halfX = area.w / w * tanHalf * aspect, halfY = area.h / h * tanHalf;
    const float half = std::max(std::min(halfX, halfY) * std::clamp(fillShare, 0.05f, 1.0f), 1e-3f);
    // A full-screen area on a wide window with a 60 degree view has a half-extent of 0.577; at a
    // fill of 0.92 that is 0.531, so a radius of 4 needs a depth of about 7.5.
    const float depth = std::max(radius, 0.1f) / half;
    const float p = pitchDegrees * DegToRad;
    const af::Quat rotation = af::Quat::LookRotation({0, -std::sin(p), std::cos(p)});
    // Steps back along the ray through the area's centre, so the target appears there and not in
    // the middle of the screen. `direction` has z = 1, so the depth is measured along the camera's
    // forward axis.
    return {target - rotation * (direction * depth), rotation};
}

void TankStand::OnEnable() {
    menu::SetShown(garage, true);
    const PlayerData* record = menu::Record(GetEngine());
    if (record && record->currentPlayerTank) ShowTank(record->currentPlayerTank->tankName);
}

void TankStand::OnDisable() { menu::SetShown(garage, false); }

void TankStand::OnFrame() {
    const PlayerData* record = menu::Record(GetEngine());
    if (record && record->currentPlayerTank && record->currentPlayerTank->tankName != shown)
        ShowTank(record->currentPlayerTank->tankName);
    yaw = std::fmod(yaw + degreesPerSecond * GetEngine().time.unscaledDeltaTime, 360.0f);
    if (turntable) turntable->localRotation = af::Quat::AngleAxis(yaw, af::Vec3::Up());
}

void TankStand::OnAfterFrame() {
    if (!camera || !viewArea || !canvas) return;
    auto* view = camera->GetComponent<af::CameraView>();
    if (!view) return;
    const af::UiVec2 screen = canvas->ScreenSize();
    const af::UiBox area = viewArea->ScreenRect();
    // An area without size would give no usable distance; the camera keeps its last pose.
    if (area.w <= 0 || area.h <= 0) return;
    const Pose pose = Frame(target, radius, area, screen.x, screen.y, view->fieldOfView, pitch, fill);
    camera->SetPositionAndRotation(pose.position, pose.rotation);
}

void TankStand::ShowTank(const std::string& name) {
    // Recorded before anything can fail. OnFrame calls again while the names differ, so a tank
    // without a template would otherwise be warned about every frame.
    shown = name;
    if (model) GetEngine().Destroy(model.Get());
    model.Reset();
    if (!turntable) return;
    const std::string key = TankTemplates::ModelTemplate(name);
    if (!GetEngine().HasTemplate(key)) {
        af::Log::Warning("garage: no model of '" + name + "' to put on the stand");
        return;
    }
    af::Object* copy = GetEngine().Instantiate(key, turntable->Position(), turntable->Rotation(), turntable);
    model.Reset(copy);
    MeasureModel();
}

void TankStand::MeasureModel() {
    af::Object* root = model.Get();
    if (!root || !turntable) return;
    af::WorldBox box = af::MeshWorldBounds(*root);
    if (box.empty) return;
    // The model's root is at its road wheels' anchors; the tracks go below it. Stand it on the
    // turntable.
    const af::Vec3 axis = turntable->Position();
    // The lift is a world distance added to a local position, so the turntable must stay upright
    // and unscaled. The measured box is shifted by the same amount instead of being measured
    // again.
    const float lift = axis.y - box.min.y;
    root->localPosition.y += lift;
    box.min.y += lift;
    box.max.y += lift;
    float reach = 0;
    for (float x : {box.min.x, box.max.x})
        for (float z : {box.min.z, box.max.z}) reach = std::max(reach, std::hypot(x - axis.x, z - axis.z));
    // The model turns about the axis, so whatever way it faces it stays inside this sphere.
    target = {axis.x, (box.min.y + box.max.y) * 0.5f, axis.z};
    // Half the height and the farthest corner's distance from the axis are the legs of a right
    // triangle: a reach of 4 and a height of 6 give a radius of 5.
    radius = std::hypot(reach, (box.max.y - box.min.y) * 0.5f);
}
