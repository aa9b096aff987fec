// The window's battle aids without a window: a headless battle (the same runtime and scene as
// in a window) with the aids added as the window adds them, their reactions read off their
// widgets. Hits and kills credited and marked, enemies known and pointed at, the minimap's
// picture and dots, the special shells' empty state, the camera kept out of a tree's crown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/ai/StatePatternEnemy.h"
#include "game/app/GameRuntime.h"
#include "game/app/window/BattleAids.h"
#include "game/app/window/BattleDressing.h"
#include "game/app/window/BattleFeed.h"
#include "game/app/window/CameraGuard.h"
#include "game/app/window/HudSprites.h"
#include "game/app/window/Minimap.h"
#include "game/app/window/MouseLook.h"
#include "game/app/window/SceneParts.h"
#include "game/app/window/ShellStock.h"
#include "game/app/window/ShotEffects.h"
#include "game/app/window/ThreatPointers.h"
#include "game/battle/GameManager.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/scenes/MapData.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PictureStore.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"
#include "platform/visual/MeshData.h"
#include "platform/visual/MeshVisual.h"

namespace fs = std::filesystem;

namespace {

// A headless battle dressed as the window dresses it.
class AidsRig {
public:
    AidsRig(BattleFieldType size, const std::string& map) {
        dir = fs::temp_directory_path() / ("af-aids-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        runtime = std::make_unique<app::GameRuntime>(
            app::RuntimeOptions{.dataFolder = dir, .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 5, .fixedFrameTime = 0.02});
        look = std::make_unique<app::MouseLook>(runtime->Input());
        runtime->Engine().AddSceneLoadedListener([this](af::Engine& e) {
            if (!GameManager::instance(e)) return;
            e.CreateObject("WindowDressing")->AddComponent<app::BattleDressing>(nullptr);
            app::AddBattleAids(e, *look, runtime->Input(), ARMORFALL_TEST_ASSETS);
        });
        EXPECT_EQ(runtime->StartBattle({.mode = GameMode::Battlefield, .size = size, .map = map}), map);
        Frames(3);
    }
    ~AidsRig() {
        runtime->Quit();
        runtime.reset();
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Engine().Frame(0.02);
    }
    af::Engine& Engine() { return runtime->Engine(); }
    GameManager& Hub() { return *GameManager::instance(Engine()); }
    TankController& Player() { return *Hub().playerController; }
    std::vector<TankController*> Enemies() {
        std::vector<TankController*> out;
        for (TankController* t : af::Targets(Hub().allTanks))
            if (t && t->team != Player().team) out.push_back(t);
        return out;
    }
    template <typename T>
    T& Aid() {
        return *Engine().Find("AimHud")->GetComponent<T>();
    }
    // Everything but the player's tank stands still and holds its fire.
    void StillEnemies() {
        for (TankController* t : af::Targets(Hub().allTanks))
            if (t != &Player()) {
                t->driveController->controllable = false;
                t->Gun()->controllable = false;
                if (auto* brain = t->GetObject().GetComponent<StatePatternEnemy>()) brain->SetEnabled(false);
            }
    }
    // A shell of `owner`'s that ends on `tank` in the coming frame, as one that struck it.
    void StrikeWith(TankController& owner, TankController& tank, float damage) {
        const af::AmmoRow& row = *Engine().Service<af::AmmoTable>()->Row(0);
        // Over the hull, clear of it: in flight for a frame, then ended there.
        af::Object* shell = Engine().Instantiate(row.projectile, tank.GetObject().Position() + af::Vec3{0, 4, 0});
        af::Handle<Projectile> projectile(shell->GetComponent<Projectile>());
        projectile->SetOwner(&owner);
        Frames(1);
        ASSERT_TRUE(projectile) << "the shell is still flying";
        projectile->Explosion();
        tank.TakeDamage(damage);
        Frames(1);
    }

    fs::path dir;
    std::unique_ptr<app::GameRuntime> runtime;
    std::unique_ptr<app::MouseLook> look;
};

float FlashOf(TankController& tank) {
    af::Object* layer = tank.ingameTankInfo->GetObject().FindChild("Flash");
    return layer ? layer->GetComponent<af::ImageView>()->color.a : 0.0f;
}

TEST(BattleAids, HitsAreCreditedToTheShellThatEndedThereMarkedAndTheKillIsFed) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    rig.StillEnemies();
    auto& feed = rig.Aid<app::BattleFeed>();
    TankController& player = rig.Player();
    TankController& enemy = *rig.Enemies()[0];
    TankController& other = *rig.Enemies()[1];

    rig.StrikeWith(player, enemy, 40);
    ASSERT_EQ(feed.LastHits().size(), 1u);
    EXPECT_EQ(feed.LastHits()[0].tank.Get(), &enemy);
    EXPECT_EQ(feed.LastHits()[0].by.Get(), &player);
    EXPECT_FLOAT_EQ(feed.LastHits()[0].damage, 40);
    af::Object* mark = rig.Engine().Find("HitMark");
    ASSERT_NE(mark, nullptr) << "a mark over the struck tank";
    EXPECT_EQ(mark->FindChild("Damage")->GetComponent<af::Label>()->Text(), "<b>-40</b>");
    EXPECT_GT(FlashOf(enemy), 0.5f) << "its bar in the column flashes";
    EXPECT_TRUE(feed.FeedText().empty()) << "a hit is not a kill";

    // Damage no shell of anyone's explains: counted, credited to nobody, not marked.
    rig.Frames(100);
    EXPECT_EQ(FlashOf(enemy), 0) << "the flash is over";
    other.TakeDamage(10);
    rig.Frames(1);
    ASSERT_EQ(feed.LastHits().size(), 1u);
    EXPECT_EQ(feed.LastHits()[0].by.Get(), nullptr);
    EXPECT_EQ(rig.Engine().Find("HitMark"), nullptr) << "the first mark has faded, no new one";

    // The kill, with the player named as such; the enemy's hit on the player is marked too.
    rig.StrikeWith(player, enemy, enemy.CurrentArmor() + 5);
    ASSERT_TRUE(enemy.IsDestroy());
    EXPECT_EQ(feed.FeedText(), (std::vector<std::string>{"You destroyed " + enemy.tankNameKey}));
    rig.StrikeWith(other, player, 20);
    ASSERT_EQ(feed.LastHits().size(), 1u);
    EXPECT_EQ(feed.LastHits()[0].by.Get(), &other);
    EXPECT_GT(FlashOf(player), 0.5f);

    // A shell fired and burst within one frame (point-blank) is credited all the same.
    const af::AmmoRow& row = *rig.Engine().Service<af::AmmoTable>()->Row(0);
    af::Object* shell = rig.Engine().Instantiate(row.projectile, other.GetObject().Position() + af::Vec3{0, 4, 0});
    shell->GetComponent<Projectile>()->SetOwner(&player);
    shell->GetComponent<Projectile>()->Explosion();
    other.TakeDamage(other.CurrentArmor() + 5);
    rig.Frames(1);
    ASSERT_TRUE(other.IsDestroy());
    EXPECT_EQ(feed.FeedText().back(), "You destroyed " + other.tankNameKey);
}

TEST(BattleAids, EnemiesAreKnownWhenDetectedOrWhenTheyAimAtThePlayerAndPointedAtWhenOutOfView) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    rig.StillEnemies();
    auto& threats = rig.Aid<app::ThreatPointers>();
    TankController& player = rig.Player();
    TankController& enemy = *rig.Enemies()[0];
    ASSERT_GT(af::Distance(enemy.GetObject().Position(), player.GetObject().Position()), player.CurrentDetectRadius())
        << "the enemy starts out of the detection radius";
    rig.Frames(2);
    EXPECT_TRUE(threats.KnownEnemies().empty());

    // Inside the detection radius: known. Out again: still known for its memory, then forgotten.
    const af::Vec3 home = enemy.GetObject().Position();
    const af::Vec3 near = player.GetObject().Position() - player.GetObject().Forward() * 30 + af::Vec3{0, 2, 0};
    enemy.GetObject().GetComponent<af::Body>()->SetPosition(near);
    rig.Frames(2);
    ASSERT_TRUE(threats.IsKnown(&enemy));
    EXPECT_FALSE(threats.KnownEnemies()[0].seesPlayer);

    // Behind the camera: an arrow at the bottom of the picture, pointing down.
    af::FollowCamera& camera = *rig.Hub().mainCamera;
    const af::Vec3 ahead = player.GetObject().Forward();
    camera.SetOrbit(std::atan2(ahead.x, ahead.z) * af::RadToDeg, -5);
    rig.Frames(2);
    ASSERT_EQ(threats.Pointers().size(), 1u);
    EXPECT_EQ(threats.Pointers()[0].tank, &enemy);
    EXPECT_NEAR(std::fabs(threats.Pointers()[0].degrees), 180, 25);
    EXPECT_GT(threats.Pointers()[0].at.y, 720 - 2 * app::ThreatPointers::EdgeInset);
    // Turned round to it: in the picture, no arrow.
    camera.SetOrbit(std::atan2(-ahead.x, -ahead.z) * af::RadToDeg, -5);
    rig.Frames(2);
    EXPECT_TRUE(threats.Pointers().empty());

    enemy.GetObject().GetComponent<af::Body>()->SetPosition(home);
    rig.Frames(static_cast<int>(app::ThreatPointers::MemorySeconds / 0.02f) - 20);
    EXPECT_TRUE(threats.IsKnown(&enemy)) << "remembered for a while";
    rig.Frames(60);
    EXPECT_FALSE(threats.IsKnown(&enemy));

    // Far off but with the player as its brain's target: known, and known to have seen the player.
    enemy.GetObject().GetComponent<StatePatternEnemy>()->target.Reset(&player);
    rig.Frames(2);
    ASSERT_TRUE(threats.IsKnown(&enemy));
    EXPECT_TRUE(threats.KnownEnemies()[0].seesPlayer);
}

// An online battle's hub lists the other tanks but not the player's own; the window's aids and
// dressing (the engine's sound, the team bar's picture) still see it among the battle's tanks,
// once.
TEST(BattleAids, ThePlayersTankIsAmongTheBattlesTanksThoughTheHubDoesNotListIt) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    TankController* player = &rig.Player();
    std::erase_if(rig.Hub().allTanks, [&](const af::Handle<TankController>& h) { return h.Get() == player; });
    const app::SceneParts parts = app::PartsOf(rig.Engine());
    EXPECT_EQ(std::count(parts.tanks.begin(), parts.tanks.end(), player), 1);
    EXPECT_EQ(parts.tanks.size(), 4u) << "2 v 2";
}

// Enemies in about the same direction share one arrow, the nearest's, which counts the others;
// one off to the side gets an arrow of its own.
TEST(BattleAids, EnemiesInOneDirectionShareAnArrowThatCountsThem) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    rig.StillEnemies();
    auto& threats = rig.Aid<app::ThreatPointers>();
    TankController& player = rig.Player();
    ASSERT_EQ(rig.Enemies().size(), 2u);
    TankController& first = *rig.Enemies()[0];
    TankController& second = *rig.Enemies()[1];
    const af::Vec3 at = player.GetObject().Position() + af::Vec3{0, 2, 0};
    const af::Vec3 back = -player.GetObject().Forward(), side = player.GetObject().Right();
    auto put = [](TankController& tank, const af::Vec3& where) {
        tank.GetObject().GetComponent<af::Body>()->SetPosition(where);
    };
    put(first, at + back * 34);
    put(second, at + back * 28 + side * 2);
    af::FollowCamera& camera = *rig.Hub().mainCamera;
    const af::Vec3 ahead = player.GetObject().Forward();
    camera.SetOrbit(std::atan2(ahead.x, ahead.z) * af::RadToDeg, -5);
    rig.Frames(3);
    ASSERT_TRUE(threats.IsKnown(&first) && threats.IsKnown(&second));
    ASSERT_EQ(threats.Pointers().size(), 1u);
    EXPECT_EQ(threats.Pointers()[0].count, 2);
    EXPECT_EQ(threats.Pointers()[0].tank, &second) << "the nearer one";

    put(first, at - side * 34);  // off to the left
    rig.Frames(3);
    ASSERT_EQ(threats.Pointers().size(), 2u);
    EXPECT_EQ(threats.Pointers()[0].count + threats.Pointers()[1].count, 2);
}

TEST(BattleAids, TheMinimapDrawsTheGroundAndItsPropsNorthUpAndShowsWhoIsKnown) {
    // The picture: one band of green, one house.
    af::Engine engine;
    af::HeightfieldDesc ground;
    ground.sizeX = ground.sizeZ = 100;
    ground.bands = {{1000, af::Rgba{0.2f, 0.6f, 0.2f}}};
    af::Object* props = engine.CreateObject("Props");
    af::Object* house = engine.CreateObject(af::ToString(af::MapPropKind::House), props);  // as the scene names it
    house->localPosition = {20, 0, 30};  // east and north of the middle
    house->AddComponent<af::BoxCollider>()->size = {10, 5, 10};
    const std::vector<std::uint8_t> picture = app::Minimap::DrawPicture(ground, props, 100);
    ASSERT_EQ(picture.size(), 100u * 100 * 4);
    auto pixel = [&](int x, int y) { return &picture[(static_cast<size_t>(y) * 100 + x) * 4]; };
    EXPECT_EQ(pixel(70, 20)[0], 140) << "the house's roof colour where it stands: x 70, y 20";
    EXPECT_EQ(pixel(70, 20)[2], 48);
    EXPECT_EQ(pixel(10, 90)[1], 153) << "the ground's green elsewhere";
    EXPECT_EQ(pixel(70, 80)[1], 153) << "south of the middle: no house";

    // In a battle: the player's arrow and its ally's dot; an enemy only once it is known.
    AidsRig rig(BattleFieldType::One, "Steppe");
    rig.StillEnemies();
    auto& map = rig.Aid<app::Minimap>();
    ASSERT_NE(rig.Engine().Service<af::PictureStore>()->Find(app::Minimap::PictureKey), nullptr);
    EXPECT_EQ(map.DotsShown(), 1u) << "the ally";
    rig.Player().CurrentDetectRadius(5000);
    rig.Frames(2);
    EXPECT_EQ(map.DotsShown(), 3u) << "and the two enemies, now detected";
    EXPECT_EQ(rig.Engine().Find("PlayArea") != nullptr, true) << "the battle's area outlined";
}

TEST(BattleAids, WithNoSpecialShellsTheButtonIsOffAndTheGunGoesBackToTheStandardOne) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    GameManager& hub = rig.Hub();
    auto& stock = *rig.Engine().Find("ShotEffects")->GetComponent<app::ShellStock>();
    hub.playerData->ammoAmount = 1;
    rig.Frames(1);
    EXPECT_TRUE(hub.additionalAmmoButton->interactable);
    ASSERT_TRUE(hub.additionalAmmoButton->Click());
    rig.Frames(2);
    af::GunController& gun = *rig.Player().Gun();
    ASSERT_EQ(gun.SelectedAmmo(), 1);

    // The last one gone (fired, or the stock emptied): back to the standard shell, and told so.
    hub.playerData->ammoAmount = 0;
    rig.Frames(3);
    EXPECT_FALSE(hub.additionalAmmoButton->interactable);
    EXPECT_EQ(gun.SelectedAmmo(), 0);
    EXPECT_EQ(stock.Notices(), 1);
    EXPECT_EQ(hub.popupInfo->label->Text(), app::ShellStock::BackToStandard);
    EXPECT_FALSE(hub.additionalAmmoButton->Click()) << "the button takes no tap";

    // Asking for it with the key: the line says why nothing happens.
    rig.runtime->Input().Queue(af::InputEvent::KeyDown(af::Key::Num2));
    rig.Frames(1);
    rig.runtime->Input().Queue(af::InputEvent::KeyUp(af::Key::Num2));
    rig.Frames(1);
    EXPECT_EQ(stock.Notices(), 2);
    EXPECT_EQ(hub.popupInfo->label->Text(), app::ShellStock::NoneLeft);
    EXPECT_EQ(gun.SelectedAmmo(), 0);
}

TEST(BattleAids, TheCameraStopsShortOfATreesCrown) {
    AidsRig rig(BattleFieldType::One, "Forest");
    const auto& guard = *rig.Engine().Find("ShotEffects")->GetComponent<app::CameraGuard>();
    ASSERT_GT(guard.Boxes(), 50u);
    // A tree with its crown: a line toward the crown's middle from 3 m outside it stops at the
    // crown's side (the cones reach out metres from the trunk), not at the trunk.
    af::Object* tree = nullptr;
    for (af::Object* prop : rig.Engine().Find("Props")->Children())
        if (prop->Name() == af::ToString(af::MapPropKind::Tree)) tree = prop;
    ASSERT_NE(tree, nullptr);
    const af::MeshVisual* crown = tree->FindChild("Crown")->GetComponent<af::MeshVisual>();
    const af::Vec3 middle = crown->GetObject().Position();
    const float radius = crown->ShapeScale().x / 2;
    ASSERT_GT(radius, 1.5f);
    const af::Vec3 from = middle + af::Vec3{radius + 3, 0, 0};
    const float reach = guard.Probe(from, {-1, 0, 0}, 30);
    EXPECT_NEAR(reach, 3 - app::CameraGuard::LensRadius, 0.6f);
    EXPECT_FLOAT_EQ(guard.Probe(from + af::Vec3{0, 40, 0}, {-1, 0, 0}, 30), 30) << "above it nothing";
    EXPECT_EQ(rig.Hub().mainCamera->lensRadius, app::CameraGuard::LensRadius);
    // A broken prop is no obstacle any more (up to where its crown began).
    EXPECT_LT(guard.Probe(from, {-1, 0, 0}, 3), 3);
    tree->SetActive(false);
    EXPECT_FLOAT_EQ(guard.Probe(from, {-1, 0, 0}, 3), 3);
}

// A shot's looks: the flash at the muzzle, the barrel run back and out again, the tracer riding
// the shell, the dust where it bursts on the ground; the colliders and the outlet stay put.
TEST(BattleAids, AShotFlashesRecoilsTracesAndRaisesDustWithoutMovingAnythingThatCounts) {
    AidsRig rig(BattleFieldType::One, "Steppe");
    rig.StillEnemies();
    auto& effects = *rig.Engine().Find("ShotEffects")->GetComponent<app::ShotEffects>();
    af::GunController& gun = *rig.Player().Gun();
    af::Object& barrel = *gun.MainGun()->FindChild("Barrel");
    const af::Vec3 rest = barrel.localPosition;
    const af::Vec3 outlet = gun.BarrelOutlet()->localPosition;
    gun.SetElevation(-3);  // into the ground ahead
    rig.Frames(5);
    gun.loadingTime = 100;
    ASSERT_TRUE(gun.Fire());
    rig.Frames(1);
    EXPECT_EQ(effects.Shots(), 1);
    EXPECT_NE(rig.Engine().Find("MuzzleFlash"), nullptr);
    EXPECT_LT(barrel.localPosition.z, rest.z - 0.2f) << "the barrel has run back";
    EXPECT_EQ(gun.BarrelOutlet()->localPosition, outlet) << "shells still leave from the muzzle";
    EXPECT_EQ(effects.Tracers(), 1);
    for (int i = 0; i < 100 && effects.DustClouds() == 0; ++i) rig.Frames(1);
    EXPECT_EQ(effects.DustClouds(), 1) << "the burst on the ground raised its dust";
    rig.Frames(30);
    EXPECT_EQ(barrel.localPosition, rest) << "and the barrel is out again";
    EXPECT_EQ(rig.Engine().Find("MuzzleFlash"), nullptr) << "the flash is over";
}

} // namespace
