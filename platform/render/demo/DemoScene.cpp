/*
 * Fills an engine with a demo battlefield: ground, tanks, trees, houses, effects, a camera and
 * optional widgets. BuildDemoScene drives the small builders, which create objects and attach
 * components, and hands back pointers to the camera and two labels. DemoTerrainHeight ties the
 * parts together, since it shapes the ground mesh and also gives tanks, trees and houses their
 * height. One random generator runs through the placement code, so the order of its draws is part
 * of the layout. Once built, DemoAnimator moves the tracks and turrets each frame.
 */
#include "platform/render/demo/DemoScene.h"

#include <cmath>

#include "platform/engine/Random.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/ParticleEmitter.h"
#include "platform/visual/Sun.h"

namespace af {
namespace {

constexpr float TerrainSize = 420;

// Rolls the tracks and swings the turrets so a moving screenshot shows both animate.
class DemoAnimator : public Component {
public:
    // Both lists hold borrowed pointers added by BuildTank. Nothing here removes an entry, so the
    // objects must stay alive while frames run.
    std::vector<MeshVisual*> tracks;
    std::vector<Object*> turrets;

protected:
    void OnFrame() override {
        ++frame;
        // Integer division advances the tracks on every second frame: frames 6 and 7 both give 3.
        // Track speed thus follows the frame rate, while the turrets below follow engine time.
        for (MeshVisual* t : tracks) t->track.frame = frame / 2;
        float t = static_cast<float>(GetEngine().time.time);
        // Each turret swings up to 25 degrees either way, and adding `i` to the phase keeps
        // neighbours out of step.
        for (size_t i = 0; i < turrets.size(); ++i)
            turrets[i]->localRotation = Quat::Euler(0, 25 * std::sin(t * 0.6f + static_cast<float>(i)), 0);
    }

private:
    int frame = 0;
};

// The position is relative to the parent, so moving or turning a parent carries its parts along.
Object* Part(Engine& engine, Object* parent, const char* name, const Vec3& at) {
    Object* o = engine.CreateObject(name, parent);
    o->localPosition = at;
    return o;
}

MeshVisual* Box(Engine& engine, Object* parent, const char* name, const Vec3& at, const Vec3& size, const Rgba& color) {
    auto* v = Part(engine, parent, name, at)->AddComponent<MeshVisual>();
    v->SetBox(size);
    v->color = color;
    return v;
}

struct Tank {
    Object* root;
    Object* turret;
    Object* muzzle;
};

// Everything hangs below the root, so its position and yaw place the whole tank. The gun, mantlet,
// bustle, cupola and muzzle hang below the turret instead, which lets the animator turn them
// together by one rotation.
Tank BuildTank(Engine& engine, DemoAnimator& animator, const Vec3& at, float yaw, const Rgba& paint) {
    Tank tank;
    tank.root = engine.CreateObject("Tank");
    tank.root->localPosition = at;
    tank.root->localRotation = Quat::Euler(0, yaw, 0);
    Rgba dark = paint.Scaled(0.72f);
    Rgba steel = Rgba::Bytes(58, 58, 54);

    Box(engine, tank.root, "Hull", {0, 1.05f, 0}, {2.7f, 0.9f, 5.6f}, paint);
    auto* glacis = Part(engine, tank.root, "Glacis", {0, 1.05f, 3.15f})->AddComponent<MeshVisual>();
    glacis->SetWedge({2.7f, 0.9f, 0.7f});
    glacis->color = paint;
    Box(engine, tank.root, "Engine deck", {0, 1.58f, -1.9f}, {2.2f, 0.16f, 1.6f}, dark);
    // The sign mirrors the running gear, putting the track centres at x = -1.6 and 1.6.
    for (float side : {-1.0f, 1.0f}) {
        auto* track = Box(engine, tank.root, "Track", {side * 1.6f, 0.55f, 0.1f}, {0.62f, 1.0f, 6.4f}, steel);
        track->track.enabled = true;
        track->track.links = 30;
        animator.tracks.push_back(track);
        Box(engine, tank.root, "Fender", {side * 1.6f, 1.1f, 0.1f}, {0.7f, 0.08f, 6.5f}, dark);
        for (int w = 0; w < 5; ++w) {
            // The five wheels stand at z = -2.2, -1.1, 0, 1.1 and 2.2. Their x of 1.93 lies just
            // beyond 1.91, the track's centre plus half its width, so they show on the outside.
            auto* wheel = Part(engine, tank.root, "Road wheel", {side * 1.93f, 0.42f, -2.2f + 1.1f * static_cast<float>(w)})
                              ->AddComponent<MeshVisual>();
            wheel->SetCylinder(0.36f, 0.12f, Axis::X, 10);
            wheel->color = Rgba::Bytes(70, 72, 64);
        }
    }
    tank.turret = Part(engine, tank.root, "Turret", {0, 1.5f, 0.4f});
    auto* ring = tank.turret->AddComponent<MeshVisual>();
    ring->SetCylinder(1.25f, 0.75f, Axis::Y, 10);
    ring->color = paint;
    Box(engine, tank.turret, "Bustle", {0, 0.38f, -0.9f}, {1.7f, 0.5f, 1.3f}, paint);
    Box(engine, tank.turret, "Mantlet", {0, 0.05f, 1.25f}, {0.9f, 0.55f, 0.4f}, dark);
    auto* cupola = Part(engine, tank.turret, "Cupola", {-0.5f, 0.5f, -0.3f})->AddComponent<MeshVisual>();
    cupola->SetCylinder(0.32f, 0.3f, Axis::Y, 8);
    cupola->color = dark;
    auto* gun = Part(engine, tank.turret, "Gun", {0, 0.05f, 3.2f})->AddComponent<MeshVisual>();
    gun->SetCylinder(0.1f, 3.6f, Axis::Z, 8);
    gun->color = dark;
    // An object without a mesh that marks where smoke leaves the gun. Its z of 5.1 is just past
    // 5.0, the gun's centre at 3.2 plus half its length of 3.6.
    tank.muzzle = Part(engine, tank.turret, "Muzzle", {0, 0.05f, 5.1f});
    animator.turrets.push_back(tank.turret);
    return tank;
}

// Takes four draws from the caller's generator, one for the leaf colour and one for each crown;
// changing that number shifts everything placed afterwards.
void BuildTree(Engine& engine, const Vec3& at, float scale, Random& random) {
    Object* tree = engine.CreateObject("Tree");
    tree->localPosition = at;
    tree->localScale = {scale, scale, scale};
    auto* trunk = Part(engine, tree, "Trunk", {0, 1, 0})->AddComponent<MeshVisual>();
    trunk->SetCylinder(0.22f, 2, Axis::Y, 6);
    trunk->color = Rgba::Bytes(96, 70, 46);
    Rgba leaves = Mix(Rgba::Bytes(52, 96, 50), Rgba::Bytes(78, 118, 58), random.Value());
    for (int layer = 0; layer < 3; ++layer) {
        auto* crown = Part(engine, tree, "Crown", {0, 2.6f + 1.3f * static_cast<float>(layer), 0})->AddComponent<MeshVisual>();
        // Going up, the crowns narrow from 1.9 to 1.45 to 1.0 while their height offsets rise from
        // 2.6 to 3.9 to 5.2.
        float r = 1.9f - 0.45f * static_cast<float>(layer);
        crown->SetCone(r, 2.4f, 7);
        crown->color = leaves.Scaled(1 + 0.06f * static_cast<float>(layer));
        // A random turn keeps the seven-sided cones of one tree from lining up.
        crown->GetObject().localRotation = Quat::Euler(0, random.Range(0.0f, 360.0f), 0);
    }
}

void BuildHouse(Engine& engine, const Vec3& at, float yaw, const Rgba& walls) {
    Object* house = engine.CreateObject("House");
    house->localPosition = at;
    house->localRotation = Quat::Euler(0, yaw, 0);
    const float w = 8, d = 6, h = 4, roof = 2.4f;
    Box(engine, house, "Walls", {0, h / 2, 0}, {w, h, d}, walls);
    Rgba tiles = Rgba::Bytes(150, 62, 46);
    for (float side : {-1.0f, 1.0f}) {
        // Each half is centred a quarter of the depth from the middle, at z = -1.5 or 1.5, and one
        // is turned by 180 degrees so the slopes mirror each other.
        auto* half = Part(engine, house, "Roof", {0, h + roof / 2, side * d / 4})->AddComponent<MeshVisual>();
        half->SetWedge({w + 0.6f, roof, d / 2 + 0.4f});
        half->color = tiles;
        if (side < 0) half->GetObject().localRotation = Quat::Euler(0, 180, 0);
    }
    Box(engine, house, "Chimney", {2.2f, h + roof, 0.8f}, {0.6f, 1.6f, 0.6f}, Rgba::Bytes(120, 84, 70));
    Rgba glass = Rgba::Bytes(40, 48, 58);
    // The extra 0.03 moves the door outward so that its face does not coincide with the wall's;
    // the windows do the same, with the sign reversed at the back.
    Box(engine, house, "Door", {-1.5f, 1.1f, d / 2 + 0.03f}, {1.0f, 2.2f, 0.1f}, Rgba::Bytes(84, 58, 40));
    for (float x : {0.6f, 2.6f}) Box(engine, house, "Window", {x, 2.3f, d / 2 + 0.03f}, {1.0f, 1.0f, 0.1f}, glass);
    for (float x : {-2.5f, 0.0f, 2.5f}) Box(engine, house, "Window", {x, 2.3f, -d / 2 - 0.03f}, {1.0f, 1.0f, 0.1f}, glass);
}

void BuildWidgets(Engine& engine, DemoScene& scene) {
    Object* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<UiRoot>();
    // Passing the same anchor twice pins the widget to one point, so its size stays as given.
    // Siblings draw in creation order, so backgrounds must be placed before what lies on them.
    auto place = [&](const char* name, UiVec2 anchor, UiVec2 offset, UiVec2 size) {
        Object* o = engine.CreateObject(name, canvas);
        EnsureWidgetRect(*o).SetFixed(anchor, anchor, offset, size);
        return o;
    };
    auto* panel = place("Panel", {0, 0}, {16, 16}, {540, 128})->AddComponent<ImageView>();
    panel->color = {0.05f, 0.07f, 0.06f, 0.55f};
    scene.title = place("Title", {0, 0}, {30, 24}, {420, 40})->AddComponent<Label>("<b>ARMORFALL</b> render demo");
    scene.title->SetFontSize(30);
    auto* armour = place("Armour", {0, 0}, {30, 74}, {240, 22})->AddComponent<ImageView>();
    armour->color = {0.15f, 0.16f, 0.14f, 0.9f};
    auto* fill = place("Armour fill", {0, 0}, {30, 74}, {240, 22})->AddComponent<ImageView>();
    fill->color = {0.35f, 0.78f, 0.3f, 1};
    fill->fillMethod = FillMethod::Horizontal;
    // The bar is fixed at 0.7 to agree with the "Armour 70%" text; nothing links the two, so
    // change them together.
    fill->SetFillAmount(0.7f);
    auto* armourText = place("Armour text", {0, 0}, {280, 72}, {150, 26})->AddComponent<Label>("Armour 70%");
    armourText->SetFontSize(20);
    scene.status = place("Status", {0, 0}, {30, 104}, {520, 30})->AddComponent<Label>("");
    scene.status->SetFontSize(18);
    scene.status->color = {0.85f, 0.9f, 0.8f, 1};
    auto* reloadBack = place("Reload back", {1, 1}, {-40, -40}, {96, 96})->AddComponent<ImageView>();
    reloadBack->color = {0.05f, 0.05f, 0.05f, 0.5f};
    auto* reload = place("Reload", {1, 1}, {-40, -40}, {96, 96})->AddComponent<ImageView>();
    reload->color = {0.95f, 0.75f, 0.2f, 0.9f};
    reload->fillMethod = FillMethod::Radial360;
    reload->fillOrigin = FillOrigin::Top;
    reload->SetFillAmount(0.65f);
    auto* ammo = place("Ammo", {1, 1}, {-160, -60}, {110, 40})->AddComponent<Label>("<b>AP</b> 24");
    ammo->SetFontSize(26);
    ammo->align = UiAlign::Right;
}

} // namespace

float DemoTerrainHeight(float x, float z) {
    float hills = 5.5f * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 2.6f * std::sin(x * 0.053f + 1.3f) * std::sin(z * 0.047f);
    // The ridge peaks along z = 170 at 11.2 to 16 units; 30 units to either side, exp(-900 / 1800)
    // leaves about 61% of that.
    float ridge = 16 * std::exp(-((z - 170) * (z - 170)) / 1800.0f) * (0.7f + 0.3f * std::sin(x * 0.03f));
    // The middle of the field is flatter, where the tanks meet.
    float flat = std::exp(-(x * x + (z - 40) * (z - 40)) / 5000.0f);
    // At (0, 40) `flat` is 1, so only a quarter of the hills and ridge remains; 100 units away it
    // is about 0.14 and roughly 90% remains. The small ripple is added afterwards and is not
    // flattened.
    return (hills + ridge) * (1 - 0.75f * flat) + 1.2f * std::sin(x * 0.11f) * std::sin(z * 0.13f);
}

DemoScene BuildDemoScene(Engine& engine, const DemoOptions& options) {
    DemoScene scene;
    // The fixed seed keeps the layout repeatable for the same options. Tanks draw first, one
    // number each, so another tank count also changes the trees and houses.
    Random random(7);

    Object* sun = engine.CreateObject("Sun");
    sun->AddComponent<Sun>();

    HeightfieldDesc ground;
    ground.sizeX = ground.sizeZ = TerrainSize;
    ground.resolution = 140;
    ground.height = DemoTerrainHeight;
    // The heights ascend, and the last lies above any ground here, which cannot exceed 5.5 + 2.6 +
    // 16 + 1.2 = 25.3.
    ground.bands = {{-2.5f, Rgba::Bytes(92, 112, 60)},
                    {3.0f, Rgba::Bytes(108, 142, 70)},
                    {7.5f, Rgba::Bytes(138, 150, 82)},
                    {12.0f, Rgba::Bytes(150, 138, 98)},
                    {100.0f, Rgba::Bytes(170, 170, 164)}};
    Object* terrain = engine.CreateObject("Terrain");
    terrain->AddComponent<MeshVisual>()->SetHeightfield(ground);
    terrain->GetComponent<MeshVisual>()->color = {1, 1, 1, 1};

    auto* animator = engine.CreateObject("Demo animator")->AddComponent<DemoAnimator>();
    std::vector<Tank> tanks;
    // A negative count is treated as no tanks, which also skips the explosion block below.
    int count = std::max(options.tanks, 0);
    for (int i = 0; i < count; ++i) {
        int row = i / 4, column = i % 4;
        // Four tanks fill a row and odd rows shift by 6: tank 5 is in row 1, column 1, at x = -27
        // + 18 + 6 = -3 and z = 31.
        float x = -27 + 18 * static_cast<float>(column) + (row % 2 ? 6.0f : 0.0f);
        float z = 14 + 17 * static_cast<float>(row);
        bool allied = row % 2 == 0;
        float yaw = (allied ? 10.0f : 190.0f) + random.Range(-25.0f, 25.0f);
        Rgba paint = allied ? Rgba::Bytes(88, 98, 56) : Rgba::Bytes(104, 106, 100);
        tanks.push_back(BuildTank(engine, *animator, {x, DemoTerrainHeight(x, z), z}, yaw, paint));
    }

    for (int i = 0; i < 90; ++i) {
        float x = random.Range(-180.0f, 180.0f), z = random.Range(-60.0f, 200.0f);
        // A rejected spot is not retried, so 90 is the upper limit on trees rather than their
        // number.
        if (std::fabs(x) < 45 && z > -5 && z < 90) continue;  // keep the battlefield open
        BuildTree(engine, {x, DemoTerrainHeight(x, z) - 0.2f, z}, random.Range(0.8f, 1.4f), random);
    }
    const Vec3 houses[] = {{-58, 0, 52}, {-66, 0, 70}, {54, 0, 96}, {70, 0, 80}, {-40, 0, 118}};
    const Rgba walls[] = {Rgba::Bytes(222, 212, 188), Rgba::Bytes(200, 190, 170), Rgba::Bytes(230, 224, 206)};
    for (size_t i = 0; i < std::size(houses); ++i) {
        Vec3 at = houses[i];
        // The y values in the table are only placeholders. Sinking the house by 0.3 helps hide
        // gaps where the ground slopes away.
        at.y = DemoTerrainHeight(at.x, at.z) - 0.3f;
        BuildHouse(engine, at, random.Range(-30.0f, 30.0f) + (i % 2 ? 90.0f : 0.0f), walls[i % 3]);
    }

    if (options.explosion && !tanks.empty()) {
        // Uses the sixth tank, or the last one when there are fewer. The offset is along world
        // axes, whichever way the tank faces.
        const Vec3 p = tanks[std::min<size_t>(5, tanks.size() - 1)].root->Position() + Vec3{2.5f, 0.5f, -6};
        Object* blast = engine.CreateObject("Explosion");
        blast->localPosition = p;
        blast->AddComponent<ParticleEmitter>(ParticleKind::ExplosionBurst);
        blast->AddComponent<ParticleEmitter>(ParticleKind::GroundSmoke)->rate = 20;
        blast->AddComponent<ParticleEmitter>(ParticleKind::WoodSplinters);

        // The last tank becomes the wreck and the first one smokes at the muzzle; a lone tank
        // plays both parts.
        Tank& wreck = tanks.back();
        for (MeshVisual* v : wreck.root->GetComponentsInChildren<MeshVisual>()) v->color = v->color.Scaled(0.35f);
        Object* fire = engine.CreateObject("Wreck smoke", wreck.root);
        fire->localPosition = {0, 2, 0};
        fire->AddComponent<ParticleEmitter>(ParticleKind::WreckSmoke);

        Object* muzzle = tanks.front().muzzle;
        muzzle->AddComponent<ParticleEmitter>(ParticleKind::MuzzleSmoke)->Emit(24);
    }

    Object* camera = engine.CreateObject("Main camera");
    camera->localPosition = {0, 11, -24};
    // Aiming comes after placing, because the direction depends on where the camera stands.
    camera->LookAt({0, 1, 48});
    auto* view = camera->AddComponent<CameraView>();
    view->fieldOfView = 55;
    if (options.rain > 0) {
        view->fogDensity = 0.0055f;
        view->fogColor = Rgba::Bytes(160, 172, 182);
        view->clearColor = Rgba::Bytes(104, 126, 152);
        // Being a child of the camera, the shower follows the view.
        Object* shower = engine.CreateObject("Rain", camera);
        shower->localPosition = {0, 0, 18};  // most of the box in front of the lens
        auto* rain = shower->AddComponent<ParticleEmitter>(ParticleKind::Rain);
        rain->intensity = options.rain;
    }
    scene.camera = camera;

    // Without widgets the title and status pointers stay null, so callers must check them before
    // use.
    if (options.widgets) BuildWidgets(engine, scene);
    return scene;
}

} // namespace af
