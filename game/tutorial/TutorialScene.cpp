/*
 * Assembles the tutorial level in a single pass through Build. The map comes first because the
 * helpers read terrain heights from it, then the spawns, camera, tanks, props and HUD. The manager
 * is added last, since its authoring callback hands it pointers to what was built before. Each
 * helper creates its own objects and returns what Build must pass on, keeping no state between
 * calls. The fence's hit callback is connected only once the manager exists.
 */
#include "game/tutorial/TutorialScene.h"

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "game/battle/Wall.h"
#include "game/combat/TankController.h"
#include "game/data/GameDataContainer.h"
#include "game/scenes/BattleScene.h"
#include "game/scenes/MapData.h"
#include "game/scenes/TankTemplates.h"
#include "game/tutorial/FenceDebris.h"
#include "game/tutorial/TrainingGround.h"
#include "game/tutorial/TutorTrigger.h"
#include "game/tutorial/TutorialHud.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/ParticleEmitter.h"
#include "platform/visual/Sun.h"

using af::Rgba;
using af::Vec3;

namespace TutorialScene {
namespace {

constexpr Rgba MarkerGreen = Rgba::Bytes(72, 218, 92);
constexpr Rgba MarkerShade = Rgba::Bytes(38, 122, 52);
constexpr Rgba Timber = Rgba::Bytes(132, 100, 64);
constexpr Rgba DarkTimber = Rgba::Bytes(96, 70, 46);
constexpr Rgba Hay = Rgba::Bytes(196, 170, 92);
constexpr Rgba TargetRed = Rgba::Bytes(196, 44, 36);
constexpr Rgba TargetWhite = Rgba::Bytes(236, 232, 220);

// Creates a child at a position local to its parent and returns the mesh still without a shape, so
// the caller must set a box, cylinder or cone on it. No collider is added, so a piece is something
// to look at only.
af::MeshVisual* Piece(af::Engine& engine, af::Object* parent, const char* name, const Vec3& at, Rgba color) {
    af::Object* o = engine.CreateObject(name, parent);
    o->localPosition = at;
    auto* mesh = o->AddComponent<af::MeshVisual>();
    mesh->color = color;
    return mesh;
}

void BoxPiece(af::Engine& engine, af::Object* parent, const char* name, const Vec3& at, const Vec3& size, Rgba color) {
    Piece(engine, parent, name, at, color)->SetBox(size);
}

// The y of `at` is ignored: the height is the terrain's at that x and z plus SpawnLift. Yaw is in
// degrees.
af::Object* Spawn(af::Engine& engine, const char* name, const af::MapData& ground, const Vec3& at, float yaw) {
    af::Object* o = engine.CreateObject(name);
    o->localPosition = {at.x, ground.terrain.Height(at.x, at.z) + SpawnLift, at.z};
    o->localRotation = af::Quat::Euler(0, yaw, 0);
    return o;
}

TankController* Tank(af::Engine& engine, std::string_view name, const af::Object& spawn) {
    const std::string templateName = TankTemplates::TankTemplate(name);
    // Checked before instantiating, so that the error names the missing template.
    if (!engine.HasTemplate(templateName))
        throw std::runtime_error("tutorial scene: no tank template '" + templateName + "'");
    // The tank copies the spawn's pose once; it is not parented to the spawn and does not follow
    // it.
    af::Object* tank = engine.Instantiate(templateName, spawn.Position(), spawn.Rotation());
    auto* controller = tank->GetComponent<TankController>();
    if (!controller) throw std::runtime_error("tutorial scene: the template '" + templateName + "' has no TankController");
    return controller;
}

// The destination's marker: a green ring on the ground, a pole with a pennant and an arrow
// over it, and green smoke rising high enough to be seen over the lane's walls from the start.
af::Object* GreenPoint(af::Engine& engine, const af::MapData& ground) {
    const Vec3& d = TrainingGround::Destination;
    af::Object* marker = engine.CreateObject("GreenPoint");
    marker->localPosition = {d.x, ground.terrain.Height(d.x, d.z), d.z};
    // The shade disc lies 0.02 higher than the green one, so its top covers the middle and leaves
    // a green band 4.6 - 3.8 = 0.8 wide. At equal heights the two faces would flicker.
    Piece(engine, marker, "Ring", {0, 0.05f, 0}, MarkerGreen)->SetCylinder(4.6f, 0.08f, af::Axis::Y, 32);
    Piece(engine, marker, "Inside", {0, 0.07f, 0}, MarkerShade)->SetCylinder(3.8f, 0.08f, af::Axis::Y, 32);
    auto* pole = Piece(engine, marker, "Pole", {0, 4, 0}, TargetWhite);
    // The cylinder is centred on its object, so a length of 8 at height 4 runs from the ground to
    // 8, just under the arrow.
    pole->SetCylinder(0.12f, 8, af::Axis::Y, 8);
    BoxPiece(engine, marker, "Pennant", {0, 7.2f, 1.05f}, {0.08f, 1.2f, 2.0f}, MarkerGreen);
    auto* arrow = Piece(engine, marker, "Arrow", {0, 9.6f, 0}, MarkerGreen);
    arrow->SetCone(1.1f, 1.8f, 16);
    arrow->GetObject().localRotation = af::Quat::Euler(180, 0, 0);  // pointing down at the ring
    af::Object* smoke = engine.CreateObject("Smoke", marker);
    smoke->localPosition = {0, 0.3f, 0};
    auto* emitter = smoke->AddComponent<af::ParticleEmitter>(af::ParticleKind::GroundSmoke);
    emitter->color = {0.36f, 0.86f, 0.42f, 0.75f};
    // The end colour's alpha is 0, so a puff fades out instead of vanishing at full strength.
    emitter->endColor = {0.55f, 0.92f, 0.60f, 0};
    emitter->rate = 9;
    emitter->lifetime = 5;
    emitter->size = 1.4f;
    emitter->endSize = 4.5f;
    emitter->speed = 2.6f;
    emitter->spreadDegrees = 10;
    emitter->drag = 0.1f;
    emitter->spawnBox = {1.5f, 0, 1.5f};
    return marker;
}

// Worn earth along the way a new player should take: down the lane, round to the destination
// and on to the fence. Looks only: no collider, a hand's breadth over the flat field.
void Tracks(af::Engine& engine, const af::MapData& ground) {
    constexpr Rgba Earth = Rgba::Bytes(122, 106, 76);
    constexpr float Width = 4.2f;
    const Vec3 way[] = {{0, 0, -54}, {0, 0, -8}, {6, 0, 2}, TrainingGround::Destination, {48, 0, 10}};
    af::Object* tracks = engine.CreateObject("Tracks");
    // Each strip joins a point to the next, so the five points give four strips.
    for (size_t i = 0; i + 1 < std::size(way); ++i) {
        const Vec3 a = way[i], b = way[i + 1];
        const Vec3 mid = (a + b) * 0.5f;
        // Half a width is added in total, a quarter at each end. The first leg is 46 long, so its
        // strip is 46 + 2.1 = 48.1 and reaches 1.05 past both points.
        const float length = af::Distance(a, b) + Width * 0.5f;  // the ends overlap at the bends
        // The height is sampled at the middle only and the strip stays level, so this suits flat
        // ground: on a slope one end would sink. With a thickness of 0.04 its top is 0.05 above
        // the field.
        af::MeshVisual* strip = Piece(engine, tracks, "Track", {mid.x, ground.terrain.Height(mid.x, mid.z) + 0.03f, mid.z},
                                      Earth);
        strip->SetBox({Width, 0.04f, length});
        strip->castShadow = false;
        // The box's length runs along z, so the yaw is measured from +z, with x as the first
        // argument. The leg from (0, -8) to (6, 2) gives atan2(6, 10), about 31 degrees.
        strip->GetObject().localRotation = af::Quat::Euler(0, std::atan2(b.x - a.x, b.z - a.z) * af::RadToDeg, 0);
    }
}

af::Object* Destination(af::Engine& engine, const af::MapData& ground) {
    const Vec3& d = TrainingGround::Destination;
    af::Object* o = engine.CreateObject("Destination");
    o->localPosition = {d.x, ground.terrain.Height(d.x, d.z), d.z};
    auto* box = o->AddComponent<af::BoxCollider>();
    // A trigger reports what enters it without blocking, so a tank can drive in.
    box->isTrigger = true;
    box->size = TrainingGround::DestinationSize;
    // The box is centred on its object, so it is raised by half its height to stand on the ground.
    box->center = {0, TrainingGround::DestinationSize.y / 2, 0};
    o->AddComponent<TutorTrigger>();
    return o;
}

// The fence: two plank faces on posts with hay and crates packed between them, a target
// painted on the face turned to the destination. Every piece is a direct child of the fence,
// which carries the one collider.
Wall* Fence(af::Engine& engine, const af::MapData& ground) {
    const Vec3& f = TrainingGround::Fence;
    const Vec3& s = TrainingGround::FenceSize;
    af::Object* fence = engine.CreateObject("Fence");
    fence->localPosition = {f.x, ground.terrain.Height(f.x, f.z), f.z};
    auto* box = fence->AddComponent<af::BoxCollider>();
    box->size = s;
    // Raised by half the height, so the collider's bottom rests on the ground like the pieces do.
    box->center = {0, s.y / 2, 0};
    auto* wall = fence->AddComponent<Wall>();

    // Half a post's 0.24 thickness in from the collider's side, which makes the posts' outer faces
    // flush with it. The planks, 0.14 further out, stand 0.06 proud of the collider.
    const float face = s.x / 2 - 0.12f;
    for (float side : {-1.0f, 1.0f}) {
        // Nine posts share eight equal gaps; the first and last are centred 0.2 inside the fence's
        // ends.
        for (int i = 0; i <= 8; ++i)
            BoxPiece(engine, fence, "Post", {side * face, 1.35f, -s.z / 2 + 0.2f + static_cast<float>(i) * (s.z - 0.4f) / 8},
                     {0.24f, 2.7f, 0.24f}, DarkTimber);
        // The rows are 0.47 apart and 0.34 high, which leaves gaps of 0.13 between the planks.
        for (int row = 0; row < 4; ++row)
            BoxPiece(engine, fence, "Plank", {side * (face + 0.14f), 0.45f + 0.47f * static_cast<float>(row), 0},
                     {0.08f, 0.34f, s.z}, row % 2 ? DarkTimber : Timber);
    }
    // Five beams over the same length as the nine posts, so each beam lands on every second post
    // and ties the two faces together.
    for (int i = 0; i < 5; ++i)
        BoxPiece(engine, fence, "Beam", {0, 2.5f, -s.z / 2 + 0.2f + static_cast<float>(i) * (s.z - 0.4f) / 4},
                 {s.x, 0.18f, 0.2f}, DarkTimber);
    const struct { float z, h; Rgba color; } fill[] = {
        {-6, 1.6f, Hay}, {-3, 1.9f, Timber}, {0.5f, 1.5f, Hay}, {3.5f, 2.0f, Hay}, {6.2f, 1.7f, Timber},
    };
    // Half the height as y stands each bale on the ground. The width of s.x - 0.8 keeps it 0.16
    // clear of the posts' inner sides.
    for (const auto& b : fill) BoxPiece(engine, fence, "Bale", {0, b.h / 2, b.z}, {s.x - 0.8f, b.h, 2.4f}, b.color);

    // The target on the front face (the face towards -x, where the destination is).
    const float front = -(face + 0.2f);
    // Three discs of shrinking radius, each 0.03 nearer the viewer than the one before, so the
    // smaller ones show on top and the larger ones remain visible as rings. The first already
    // stands slightly proud of the planks.
    Piece(engine, fence, "Target", {front, 1.3f, 0}, TargetRed)->SetCylinder(1.15f, 0.05f, af::Axis::X, 28);
    Piece(engine, fence, "TargetRing", {front - 0.03f, 1.3f, 0}, TargetWhite)->SetCylinder(0.75f, 0.05f, af::Axis::X, 28);
    Piece(engine, fence, "TargetCentre", {front - 0.06f, 1.3f, 0}, TargetRed)->SetCylinder(0.32f, 0.05f, af::Axis::X, 20);

    auto* debris = fence->AddComponent<FenceDebris>();
    debris->splinters = std::string(TankTemplates::WoodSplinters);
    // Four points, 4 apart along the fence's length and 1.4 up, about half the height of the
    // posts.
    for (float z : {-6.0f, -2.0f, 2.0f, 6.0f}) debris->burstAt.push_back({0, 1.4f, z});
    return wall;
}

} // namespace

void Register(af::Engine& engine) {
    // Only the recipe is stored here; the objects are made when the callback runs. The manager
    // that Build returns is dropped.
    engine.RegisterScene(std::string(Name), [](af::Engine& e) { Build(e); });
}

TutorialManager* Build(af::Engine& engine) {
    // Stays null when there is no data container, and is passed to the manager as null.
    PlayerData* record = nullptr;
    if (GameDataContainer* container = GameDataContainer::Instance(engine)) record = container->CurrentPlayerData();

    engine.CreateObject("Sun")->AddComponent<af::Sun>();
    // The same map feeds the drawn ground and every height lookup below, so props and terrain
    // agree.
    const af::MapData ground = TrainingGround::Map();
    BuildMapGeometry(engine, ground);

    af::Object* playerSpawn = Spawn(engine, "playerSpawn", ground, TrainingGround::PlayerSpawn, TrainingGround::PlayerYaw);
    af::Object* botSpawn = Spawn(engine, "botSpawn", ground, TrainingGround::BotSpawn, TrainingGround::BotYaw);

    af::Object* camera = engine.CreateObject("Main Camera");
    // The offset is along the world's axes and is not turned by the spawn's yaw: 6 up and 13
    // towards -z. It is only the starting place; the manager receives the follow component below.
    camera->localPosition = playerSpawn->Position() + Vec3{0, 6, -13};
    camera->AddComponent<af::CameraView>();
    auto* follow = camera->AddComponent<af::FollowCamera>();

    // Each tank stands at the spawn of the side it would have with the player on AntiNazy; the
    // manager places them by the side chosen.
    TankController* ally = Tank(engine, AllyTank, *playerSpawn);
    TankController* germany = Tank(engine, GermanyTank, *botSpawn);

    Tracks(engine, ground);
    Destination(engine, ground);
    af::Object* marker = GreenPoint(engine, ground);
    Wall* wall = Fence(engine, ground);
    const TutorialHud hud = BuildTutorialHud(engine);

    af::Object* hubObject = engine.CreateObject("TutorialManager");
    // The callback captures Build's locals by reference, so it must run before Build returns. The
    // manager runs it during its own creation, which meets that; keeping it for a later call would
    // leave dangling references.
    auto* manager = hubObject->AddComponent<TutorialManager>([&](TutorialManager& t) {
        t.playerSpawn = playerSpawn;
        t.botSpawn = botSpawn;
        t.allyTank = ally;
        t.germanyTank = germany;
        t.playerData = record;
        t.popupInfo = hud.popupInfo;
        t.shootButton = hud.fireButton;
        // The same HUD button also fills repairButton below.
        t.healButton = hud.repairButton;
        t.wall = wall;
        t.greenPoint = marker;
        t.cooldownIndicator = hud.cooldownIndicator;
        t.WinScreen = hud.winScreen;
        t.PauseScreen = hud.pauseScreen;
        t.repairAmountLabel = hud.repairAmountLabel;
        t.fireImage = hud.fireImage;
        t.repairButton = hud.repairButton;
        t.left = hud.left;
        t.right = hud.right;
        t.mainCamera = follow;
    });
    // The wall keeps the callback, so it holds a handle instead of a raw pointer: a hit after the
    // manager is gone finds null and does nothing.
    af::Handle<TutorialManager> self(manager);
    wall->onShellHit = [self] {
        if (TutorialManager* t = self.Get()) t->DestroyWall();
    };
    // Needs the finished manager, as the buttons call its methods.
    WireTutorialHud(hud, *manager);
    return manager;
}

} // namespace TutorialScene
