/*
 * Once a frame this traces the shot the gun would fire now, projects its end and the mouse look's
 * aim point onto the aid canvas, and moves ready-made widgets there. OnCreate builds the widgets
 * once and keeps handles to them; OnAfterFrame only shows, hides, moves and recolours them. The
 * component must sit on the object that carries the canvas's UiRoot, since both the parent and the
 * projection come from it. When the camera is not on a living player tank, or time is stopped,
 * everything is hidden and the last computed points stay as they were.
 */
#include "game/app/window/AimMarks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/app/window/AimCanvas.h"
#include "game/app/window/HudSprites.h"
#include "game/app/window/MouseLook.h"
#include "game/app/window/SceneParts.h"
#include "game/app/window/ShotPath.h"
#include "game/canvas/CanvasWidgets.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/scenes/TankTemplates.h"
#include "game/combat/CombatContext.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/CameraView.h"

namespace app {
namespace {

using af::UiColor;
using af::UiVec2;

constexpr UiColor Shadow{0, 0, 0, 0.55f};
constexpr UiColor Line{1, 1, 1, 0.95f};
constexpr UiColor Ready{0.55f, 1.0f, 0.45f, 0.95f};
constexpr UiColor Loading{0.95f, 0.62f, 0.2f, 0.95f};
constexpr UiColor Empty{0.95f, 0.3f, 0.22f, 1};
constexpr float SightFigureGap = 16;  // canvas units between the sight's centre line and its figures
constexpr float ReticleSize = 56, GunMarkSize = 46;

// A widget centred on a canvas point (its anchors on the top-left corner, its pivot in the middle).
af::Object* Marker(af::Engine& engine, af::Object* parent, const char* name, UiVec2 size) {
    return canvas::Placed(engine, parent, name, canvas::TopLeft, canvas::Center, {0, 0}, size);
}

// A canvas point can be used as the position unchanged only because Marker anchors at the top-left
// corner and pivots in the middle.
void MoveTo(af::Object& marker, UiVec2 point) { af::EnsureWidgetRect(marker).position = point; }

// One tick of a crosshair: a dark bar with a light line in it, `at` from the centre.
void Tick(af::Engine& engine, af::Object* parent, UiVec2 at, UiVec2 size) {
    // Three units larger in each direction on the same centre, so 1.5 units of shadow show on
    // every side of the line.
    canvas::Image(canvas::Pinned(engine, parent, "TickShadow", canvas::Center, at, {size.x + 3, size.y + 3}), Shadow);
    canvas::Image(canvas::Pinned(engine, parent, "Tick", canvas::Center, at, size), Line);
}

} // namespace

bool AimMarks::ReticleShown() const { return reticle && reticle->IsActive(); }
bool AimMarks::GunMarkShown() const { return gunMark && gunMark->IsActive(); }

void AimMarks::OnCreate() {
    af::Engine& engine = GetEngine();
    af::Object* root = &GetObject();
    canvas.Reset(root->GetComponent<af::UiRoot>());

    af::Object* r = Marker(engine, root, "Reticle", {ReticleSize, ReticleSize});
    // Each arm is centred 9 + 13 / 2 = 15.5 units out, so it runs from 9 to 22 and stays inside
    // the reticle's half size of 28.
    constexpr float gap = 9, length = 13;
    Tick(engine, r, {0, -(gap + length / 2)}, {2, length});
    Tick(engine, r, {0, gap + length / 2}, {2, length});
    Tick(engine, r, {-(gap + length / 2), 0}, {length, 2});
    Tick(engine, r, {gap + length / 2, 0}, {length, 2});
    Tick(engine, r, {0, 0}, {2, 2});
    reticle.Reset(r);

    af::Object* g = Marker(engine, root, "GunMark", {GunMarkSize, GunMarkSize});
    af::ImageView* ring = canvas::Image(g, Ready);
    ring->sprite = HudRingSprite;
    gunRing.Reset(ring);
    af::ImageView* reload = canvas::Image(canvas::Stretch(engine, g, "Reload", {-5, -5, -5, -5}), Loading);
    reload->sprite = HudRingSprite;
    // Filled as an arc that starts at the top, so the loading share can be shown through the fill
    // amount alone.
    reload->fillMethod = af::FillMethod::Radial360;
    reload->fillOrigin = af::FillOrigin::Top;
    reloadRing.Reset(reload);
    af::Label* label = canvas::Text(canvas::Pinned(engine, g, "Shell", canvas::Bottom, {0, 26}, {220, 24}), "", 17);
    label->color = Line;
    shell.Reset(label);
    gunMark.Reset(g);

    BuildSight(root);
    // Nothing has a valid place yet; the first OnAfterFrame that finds the player's tank in view
    // of the camera switches the marks on.
    Hide();
}

// Builds the sight at starting sizes. OnAfterFrame fits the window, the bars and the figures to
// the real canvas, and finds "Window", "Left" and "Right" by name, so a renamed child must be
// renamed there too.
void AimMarks::BuildSight(af::Object* root) {
    af::Engine& engine = GetEngine();
    af::Object* s = canvas::Stretch(engine, root, "Sight");
    // The round window fills the height; bars darken the rest of a wide screen.
    const UiColor dark{0.02f, 0.03f, 0.02f, 0.96f};
    af::Object* window = canvas::Pinned(engine, s, "Window", canvas::Center, {0, 0}, {720, 720});
    canvas::Image(window, dark)->sprite = HudSightSprite;
    af::Object* left = canvas::Stretch(engine, s, "Left");
    af::EnsureWidgetRect(*left).SetFixed({0, 0.5f}, {0, 0.5f}, {0, 0}, {1, 1});
    canvas::Image(left, dark);
    af::Object* right = canvas::Stretch(engine, s, "Right");
    canvas::Image(right, dark);
    // The lines: across the window with a gap at the centre, and range ticks below it.
    const UiColor ink{0.05f, 0.05f, 0.04f, 0.9f};
    // Each line is 340 long and centred 190 out, so it covers 20 to 360: a gap of 40 across the
    // centre, and an outer end on the edge of a window 720 high.
    for (float side : {-1.0f, 1.0f}) {
        canvas::Image(canvas::Pinned(engine, s, "Horizontal", canvas::Center, {side * 190, 0}, {340, 2}), ink);
        canvas::Image(canvas::Pinned(engine, s, "Vertical", canvas::Center, {0, side > 0 ? 190.0f : -190.0f}, {2, 340}), ink);
    }
    // Ticks at 22, 44, 66 and 88 units below the centre, the second and fourth wider (24 against
    // 14) so they can be told apart.
    for (int i = 1; i <= 4; ++i) {
        const float y = static_cast<float>(i) * 22;
        canvas::Image(canvas::Pinned(engine, s, "Tick", canvas::Center, {0, y}, {i % 2 ? 14.0f : 24.0f, 2}), ink);
    }
    canvas::Image(canvas::Pinned(engine, s, "Centre", canvas::Center, {0, 0}, {4, 4}), {0.9f, 0.15f, 0.1f, 1});
    af::Label* zoom = canvas::Text(canvas::Pinned(engine, s, "Zoom", canvas::Center, {210, 230}, {140, 30}), "", 22,
                                af::UiAlign::Left);
    zoom->color = {0.85f, 0.95f, 0.8f, 1};
    sightZoom.Reset(zoom);
    af::Label* range = canvas::Text(canvas::Pinned(engine, s, "Range", canvas::Center, {-210, 230}, {160, 30}), "", 22,
                                 af::UiAlign::Right);
    range->color = zoom->color;
    sightRange.Reset(range);
    sight.Reset(s);
}

// Only switches the objects off. The stored points and gunHit keep their last values, so a reader
// should ask ReticleShown or GunMarkShown first.
void AimMarks::Hide() {
    if (af::Object* o = reticle.Get()) o->SetActive(false);
    if (af::Object* o = gunMark.Get()) o->SetActive(false);
    if (af::Object* o = sight.Get()) o->SetActive(false);
}

// A shell with unlimited ammunition shows its name alone; any other shows the player's remaining
// count, for example "AP  3". At 0, or when there is no player record, it reads "AP  0" in the
// Empty colour. With no gun or no selected row the old text stays.
void AimMarks::ShowShell(const TankController& player) {
    af::Label* label = shell.Get();
    const af::GunController* gun = player.Gun();
    const af::AmmoRow* row = gun ? gun->SelectedRow() : nullptr;
    if (!label || !row) return;
    const bool special = !row->infinityAmmo;
    const PlayerData* record = CurrentPlayerRecord(GetEngine());
    const int left = record ? record->ammoAmount : 0;
    const std::string name = special ? "AP" : "STD";
    label->SetText(special ? name + "  " + std::to_string(left) : name);
    label->color = special && left <= 0 ? Empty : Line;
}

void AimMarks::OnAfterFrame() {
    af::Engine& engine = GetEngine();
    af::UiRoot* root = canvas.Get();
    if (!root) return;
    const SceneParts scene = PartsOf(engine);
    TankController* player = scene.player;
    af::GunController* gun = player ? player->Gun() : nullptr;
    af::CameraView* view = scene.camera ? scene.camera->GetObject().GetComponent<af::CameraView>() : nullptr;
    af::PhysicsWorld* world = engine.Service<af::PhysicsWorld>();
    // gun is set only when there is a player, and view only when there is a camera, so testing
    // those two first covers the dereferences at the end of the condition and in the rest of the
    // method.
    const bool onPlayer = look && gun && view && world && !player->IsDestroy() && scene.camera->Target() == &player->GetObject();
    if (!onPlayer || engine.time.timeScale == 0) {
        Hide();
        return;
    }
    // Made anew each frame: it takes the screen size and the camera's projection in its
    // constructor, so a kept one would be wrong after a resize or a camera move.
    const CanvasProjection project(*root, *view);

    // The gun's shot, stepped as the world will step it.
    const af::AmmoRow* row = gun->SelectedRow();
    // With no shell selected, speed and lifetime are 0 and the standard radius is used.
    const float speed = row ? static_cast<float>(row->velocity) : 0.0f;
    const float seconds = row ? static_cast<float>(row->lifeTimeOfTheProjectile) : 0.0f;
    const float radius = row && !row->infinityAmmo ? TankTemplates::SpecialShellRadius : TankTemplates::StandardShellRadius;
    const ShotHit shot = TraceShell(engine, *gun, speed, radius, seconds, world->Gravity(), &player->GetObject());
    gunWorld = shot.point;
    gunHit = shot.hit;
    // Off the picture (the turret still far round) the ring waits at the edge, on its way in.
    float toward = 0;
    // The inset of 46 is more than the ring's own half size of 23, so the ring is still whole when
    // it is held at the edge.
    const bool gunInView = project.OnScreenOrEdge(gunWorld, GunMarkSize, gunPoint, toward);
    af::Object* g = gunMark.Get();
    g->SetActive(true);
    MoveTo(*g, gunPoint);
    const float reload = gun->ReloadTime();
    // A loading time of 2 with a reload time of 8 gives 0.25. A reload time of 0 counts as loaded,
    // which also avoids dividing by it.
    const float share = reload > 0 ? std::clamp(gun->loadingTime / reload, 0.0f, 1.0f) : 1.0f;
    gunRing->color = (share >= 1 ? Ready : Line.WithAlpha(0.6f)).WithAlpha(gunInView ? 0.95f : 0.5f);
    // A finished load empties the arc instead of leaving a full circle; the gun ring's change to
    // the Ready colour then tells that the gun is loaded.
    reloadRing->SetFillAmount(share < 1 ? share : 0);
    ShowShell(*player);

    const bool aiming = look->Active();
    const bool sightOn = aiming && look->Sight();
    af::Object* r = reticle.Get();
    // ToCanvas fills in a mirrored point even behind the camera, so its result must decide whether
    // the crosshair shows. When not aiming it isn't called, and the hidden crosshair keeps its
    // last point.
    const bool reticleInFront = aiming && project.ToCanvas(look->AimPoint(), reticlePoint);
    r->SetActive(reticleInFront && !sightOn);
    MoveTo(*r, reticlePoint);

    // The shell's name under the ring; in the sight, where the range ticks run down from the
    // centre, beside it.
    if (af::Label* label = shell.Get()) {
        label->align = sightOn ? af::UiAlign::Left : af::UiAlign::Center;
        // Both branches set the whole placement, so leaving the sight puts the label back under
        // the ring.
        if (sightOn)
            af::EnsureWidgetRect(label->GetObject()).SetFixed({1, 0.5f}, {0, 0.5f}, {10, -16}, {220, 24});
        else
            af::EnsureWidgetRect(label->GetObject()).SetFixed(canvas::Bottom, canvas::Bottom, {0, 26}, {220, 24});
    }

    af::Object* s = sight.Get();
    s->SetActive(sightOn);
    if (sightOn) {
        const UiVec2 size = project.CanvasSize();
        // The window is a square as high as the canvas.
        const float window = size.y;
        af::EnsureWidgetRect(*s->FindChild("Window")).sizeDelta = {window, window};
        // A canvas of 1280 by 720 leaves (1280 - 720) / 2 + 1 = 281 for each bar; the extra unit
        // overlaps the window's edge so no seam shows. A canvas narrower than it is high gets bars
        // of 0 rather than a negative width.
        const float bar = std::max(0.0f, (size.x - window) / 2 + 1);
        af::EnsureWidgetRect(*s->FindChild("Left")).SetFixed({0, 0.5f}, {0, 0.5f}, {0, 0}, {bar, size.y});
        af::EnsureWidgetRect(*s->FindChild("Right")).SetFixed({1, 0.5f}, {1, 0.5f}, {0, 0}, {bar, size.y});
        // The figures inside the window's lower half, either side of the range ticks.
        // Either side of the range ticks, their near ends at least SightFigureGap from the line.
        af::WidgetRect& zoomRect = af::EnsureWidgetRect(sightZoom->GetObject());
        af::WidgetRect& rangeRect = af::EnsureWidgetRect(sightRange->GetObject());
        // These are centres. At a height of 720 the figure sits 122.4 units out, and its half
        // width of 70 leaves 52.4 to the centre line. Below a height of about 506 the second term
        // takes over and holds the gap at 16.
        zoomRect.position = {std::max(window * 0.17f, zoomRect.sizeDelta.x / 2 + SightFigureGap), window * 0.3f};
        rangeRect.position = {-std::max(window * 0.17f, rangeRect.sizeDelta.x / 2 + SightFigureGap), window * 0.3f};
        sightZoom->SetText(std::to_string(static_cast<int>(std::lround(look->Magnification()))) + "x");
        // Measured from the camera's aim origin, not from the gun's muzzle. When the line of sight
        // meets nothing the figure is dashes, because the aim point is then no measured target.
        const float range = af::Distance(scene.camera->AimOrigin(), look->AimPoint());
        sightRange->SetText(look->AimHit() ? std::to_string(static_cast<int>(std::lround(range))) + " m" : "---");
    }
}

} // namespace app
