/*
 * Turns fingers into two floating sticks that feed the drive and aim axes. A stick is centred
 * where its finger lands; Move converts the finger's offset into axis values from -1 to 1 and
 * places the pictures, and Release zeroes the axes and hides them. The canvas is built on first
 * show, and Show finds the pictures by their position among its children, so the creation order in
 * EnsureCanvas and the indexes in Show must agree.
 */
#include "TouchSticks.h"

#include <algorithm>
#include <cmath>

#include "ImageView.h"
#include "UiRoot.h"
#include "WidgetRect.h"
#include "platform/engine/Engine.h"
#include "platform/input/DriveActions.h"

namespace af {
namespace {

// Drive comes first, as Show expects.
constexpr const char* StickNames[2] = {"DriveStick", "AimStick"};

} // namespace

void TouchSticks::SetScreenSize(float width, float height) {
    if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1) {
        screenWidth = width;
        screenHeight = height;
    }
}

// The floor keeps the stick usable on a tiny screen and the division in Move away from zero.
float TouchSticks::Radius() const { return std::max(RadiusShare * screenHeight, 8.0f); }

bool TouchSticks::Held(Role role) const {
    return std::any_of(sticks.begin(), sticks.end(), [role](const auto& s) { return s.second.role == role; });
}

void TouchSticks::FingerDown(int pointer, float x, float y) {
    const Role role = x < screenWidth / 2 ? Role::Drive : Role::Aim;
    // A new finger on the same half takes the stick over; later moves and the release of the old
    // finger find no entry and do nothing, so they cannot disturb the new one.
    std::erase_if(sticks, [role](const auto& s) { return s.second.role == role; });
    sticks[pointer] = Stick{role, {x, y, 0}};
    // With no offset yet, this sets both axes to 0 and shows the stick with its knob in the
    // centre.
    Move(sticks[pointer], x, y);
}

void TouchSticks::FingerMove(int pointer, float x, float y) {
    if (auto it = sticks.find(pointer); it != sticks.end()) Move(it->second, x, y);
}

void TouchSticks::FingerUp(int pointer) {
    auto it = sticks.find(pointer);
    if (it == sticks.end()) return;
    const Role role = it->second.role;
    sticks.erase(it);
    Release(role);
}

void TouchSticks::ReleaseFingers() {
    sticks.clear();
    Release(Role::Drive);
    Release(Role::Aim);
}

void TouchSticks::Move(const Stick& stick, float x, float y) {
    const float radius = Radius();
    float dx = (x - stick.origin.x) / radius, dy = (y - stick.origin.y) / radius;
    const float length = std::hypot(dx, dy);
    // Beyond the radius just the direction counts. With radius 100, a finger 300 right and 400
    // below has offsets 3 and 4 and length 5, so they become 0.6 and 0.8: steering 0.6, gas -0.8,
    // and the knob sits 60 and 80 from the centre.
    if (length > 1) {
        dx /= length;
        dy /= length;
    }
    if (stick.role == Role::Drive) {
        // The sign is turned so that a finger with a smaller y than the origin drives forward or
        // raises the gun.
        actions.SetTouchAxis(DriveAxis::Gas, -dy);
        actions.SetTouchAxis(DriveAxis::Steering, dx);
    } else {
        actions.SetTouchAxis(DriveAxis::TurretTurn, dx);
        actions.SetTouchAxis(DriveAxis::GunElevation, -dy);
    }
    Show(stick.role, true, stick.origin.x, stick.origin.y, stick.origin.x + dx * radius, stick.origin.y + dy * radius);
}

void TouchSticks::Release(Role role) {
    if (role == Role::Drive) {
        actions.SetTouchAxis(DriveAxis::Gas, 0);
        actions.SetTouchAxis(DriveAxis::Steering, 0);
    } else {
        actions.SetTouchAxis(DriveAxis::TurretTurn, 0);
        actions.SetTouchAxis(DriveAxis::GunElevation, 0);
    }
    Show(role, false, 0, 0, 0, 0);
}

void TouchSticks::EnsureCanvas() {
    if (canvas) return;
    Object* root = engine.CreateObject("TouchSticks");
    // The sticks' canvas is reused after a scene load; should it be gone all the same, the empty
    // handle makes the next call build another.
    engine.KeepAcrossLoads(root);
    auto* ui = root->AddComponent<UiRoot>();
    ui->sortOrder = SortOrder;
    // One canvas unit per pixel: the sticks are placed where the fingers are.
    ui->scaleMode = CanvasScaleMode::ConstantPixels;
    for (const char* name : StickNames) {
        Object* stick = engine.CreateObject(name, root);
        EnsureWidgetRect(*stick).SetFixed({0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
        stick->SetActive(false);
        auto* ring = stick->AddComponent<ImageView>();
        ring->sprite = RingSprite;
        ring->color = {1, 1, 1, 0.45f};
        // The knob is a child of the root, not of the ring, so it is placed and hidden on its own.
        // The children end up as ring, knob, ring, knob.
        Object* knob = engine.CreateObject("Knob", root);
        EnsureWidgetRect(*knob).SetFixed({0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
        knob->SetActive(false);
        auto* dot = knob->AddComponent<ImageView>();
        dot->sprite = KnobSprite;
        dot->color = {0.93f, 0.74f, 0.22f, 0.6f};
    }
    canvas.Reset(ui);
}

void TouchSticks::Show(Role role, bool shown, float ox, float oy, float kx, float ky) {
    // Hiding sticks that were not shown yet should not build the canvas.
    if (!shown && !canvas) return;
    EnsureCanvas();
    UiRoot* ui = canvas.Get();
    if (!ui) return;
    const auto& children = ui->GetObject().Children();
    const size_t index = role == Role::Drive ? 0 : 2;  // ring, knob per stick
    if (children.size() < 4) return;
    Object* ring = children[index];
    Object* knob = children[index + 1];
    const float radius = Radius();
    ring->SetActive(shown);
    knob->SetActive(shown);
    // Hidden pictures need no placing; the next show sets position and size anew.
    if (!shown) return;
    WidgetRect& r = EnsureWidgetRect(*ring);
    r.position = ui->ScreenToCanvas(ox, oy);
    r.sizeDelta = {radius * 2, radius * 2};
    WidgetRect& k = EnsureWidgetRect(*knob);
    k.position = ui->ScreenToCanvas(kx, ky);
    // The ring is as wide as the stick's full travel and the knob two fifths of that: radius 100
    // gives 200 and 80.
    k.sizeDelta = {radius * 0.8f, radius * 0.8f};
}

} // namespace af
