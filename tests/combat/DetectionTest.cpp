// The player's detection zone and the marker it puts over an enemy.
#include "tests/combat/CombatRig.h"

#include "game/battle/DestroyableObject.h"
#include "game/combat/Detecter.h"
#include "game/combat/TargetPointer.h"
#include "platform/visual/CameraView.h"

#include <cmath>

namespace combat_test {
namespace {

// Places a detection zone around a player tank, moves other tanks in and out of it, and reads the
// popup text, the marker and the pointer's target. Tanks are moved by setting their position, so
// frames must run before the physics world reports an entry and the zone reacts. A frame lasts
// 0.02 s, which the timing test relies on. The zone is normally a separate object tied to the
// player by its owner handle; one test makes it a child of the tank instead. The projection test
// at the end uses a camera alone, without this fixture.
class Detection : public CombatRig {
protected:
    Detecter* zone = nullptr;
    af::ImageView* marker = nullptr;
    TargetPointer* pointer = nullptr;
    RigTank player;

    void SetUp() override {
        MakeBattle();
        player = ArmedTank(Tank::AllyType::AntiNazy, {});
        gm->playerController = player.controller;
        // Set before the zone is initialised, and different from the sphere's own radius of 10, so
        // the tests can tell which value was used.
        player.controller->CurrentDetectRadius(25);

        af::Object* sphere = engine.CreateObject("detecter");
        sphere->AddComponent<af::SphereCollider>()->radius = 10;
        zone = sphere->AddComponent<Detecter>();
        zone->popupInfo = gm->popupInfo;
        af::Object* image = engine.CreateObject("marker");
        marker = image->AddComponent<af::ImageView>();
        pointer = image->AddComponent<TargetPointer>();
        // Hidden at the start, so a visible marker later can only come from a detection.
        marker->SetEnabled(false);
        zone->targetImage = marker;
        // The zone has no parent, so this handle is its only link to the tank it follows.
        zone->owner.Reset(player.root);
        zone->Init();
        Frames(1);
        // Clears whatever the first frame may have shown, so that text found later belongs to the
        // test.
        popupLabel->SetText("");
    }
};

TEST_F(Detection, TheZoneIsATriggerSizedByThePlayersDetectionRadiusThatFollowsItsOwner) {
    EXPECT_TRUE(zone->col->isTrigger);
    EXPECT_FLOAT_EQ(zone->col->radius, 25);
    // The zone is not a child of the tank, so it needs a frame to catch up.
    player.root->SetPosition({40, 0, 12});
    Frames(1);
    EXPECT_FLOAT_EQ(zone->GetObject().Position().x, 40);
    EXPECT_FLOAT_EQ(zone->GetObject().Position().z, 12);
}

TEST_F(Detection, AnEnemyEnteringShowsTheMessageInRedAndTheMarkerOverIt) {
    // The hull is 6 long, so its near end is at z = 57, well outside the radius of 25.
    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {0, 0, 60}, true);
    Frames(2);
    EXPECT_EQ(popupLabel->Text(), "") << "out of reach";
    // The hull now spans z = 12 to 18 and lies inside the zone.
    enemy.root->SetPosition({0, 0, 15});
    Frames(2);
    EXPECT_EQ(popupLabel->Text(), "ENEMY DETECTED");
    EXPECT_EQ(popupLabel->color.r, 1);
    EXPECT_EQ(popupLabel->color.g, 0);
    EXPECT_EQ(popupLabel->color.b, 0);
    EXPECT_TRUE(marker->IsEnabled());
    EXPECT_EQ(pointer->target.Get(), enemy.root);
}

TEST_F(Detection, AnAllyEnteringShowsNothing) {
    // Carries the AI flag like the enemies do, so only its team can keep the message away.
    RigTank ally = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, 60}, true);
    Frames(1);
    ally.root->SetPosition({0, 0, 15});
    Frames(3);
    EXPECT_EQ(popupLabel->Text(), "");
    EXPECT_FALSE(marker->IsEnabled());
    EXPECT_FALSE(pointer->target);
}

TEST_F(Detection, TheMarkerMovesToALaterEnemyButHidesTwoSecondsAfterTheFirst) {
    RigTank first = ArmedTank(Tank::AllyType::Nazy, {0, 0, 80}, true);
    RigTank second = ArmedTank(Tank::AllyType::Nazy, {0, 0, -80}, true);
    Frames(1);
    first.root->SetPosition({0, 0, 15});
    Frames(1);  // detected at about t = 0
    ASSERT_EQ(pointer->target.Get(), first.root);
    // 50 frames of 0.02 s make 1 s.
    Frames(50);  // 1 s later
    second.root->SetPosition({0, 0, -15});
    Frames(1);
    EXPECT_EQ(pointer->target.Get(), second.root);
    // 50 + 1 + 45 = 96 frames since the first detection, or 1.92 s.
    Frames(45);  // 1.92 s after the first detection
    EXPECT_TRUE(marker->IsEnabled());
    // Now 106 frames, or 2.12 s, after the first detection but only about 1.1 s after the second.
    // A later detection moves the marker without extending its time.
    Frames(10);  // past 2 s after the first
    EXPECT_FALSE(marker->IsEnabled()) << "the first detection's fade hides the second's marker";
    EXPECT_FALSE(pointer->target);
}

TEST_F(Detection, AZoneRidingOnThePlayersTankDetectsButBreaksNoPropsFromAfar) {
    zone->GetObject().SetParent(player.root, false);
    zone->GetObject().localPosition = Vec3::Zero();
    // Without an owner, the zone can move only through its parent.
    zone->owner.Reset();
    gm->woodDestroyPrefab = "Splinters";
    // Returns a handle instead of a pointer, because the prop may be destroyed and the handle then
    // tests false.
    auto prop = [&](const Vec3& at, bool trigger) {
        af::Object* o = engine.CreateObject("fence");
        o->localPosition = at;
        auto* box = o->AddComponent<af::BoxCollider>();
        box->size = {1, 2, 1};
        box->isTrigger = trigger;
        o->AddComponent<DestroyableObject>();
        return af::Handle<af::Object>(o);
    };
    // Both lie within the zone's radius of 25 but clear of the hull, which reaches 1.5 to the side
    // and 3 ahead.
    af::Handle<af::Object> farTrigger = prop({12, 1, 0}, true), farSolid = prop({0, 1, 15}, false);
    // This box starts at x = 1.3 and the hull ends at 1.5, so they overlap by 0.2.
    af::Handle<af::Object> touching = prop({1.8f, 1, 0}, true);  // against the hull
    Frames(3);
    EXPECT_TRUE(farTrigger) << "inside the zone, away from the tank";
    EXPECT_TRUE(farSolid);
    EXPECT_FALSE(touching) << "the tank itself still breaks what it drives into";
    // Exactly one break effect for the one prop that was touched.
    EXPECT_EQ(Count("Splinters"), 1);

    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {0, 0, 60}, true);
    Frames(1);
    // Comes in from the side, where the hull spans x = -21.5 to -18.5, to show that the zone still
    // detects as a child of the tank.
    enemy.root->SetPosition({-20, 0, 0});
    Frames(2);
    EXPECT_EQ(popupLabel->Text(), "ENEMY DETECTED");
    EXPECT_EQ(pointer->target.Get(), enemy.root);
}

TEST(TargetPointerProjection, PutsATargetAheadMidScreenAndOneToTheRightRightOfIt) {
    af::Engine engine;
    af::Object* eye = engine.CreateObject("camera");
    auto* camera = eye->AddComponent<af::CameraView>();
    camera->fieldOfView = 60;
    const af::WorldToClip toClip = TargetPointer::Projection(*camera, 1280, 720);
    const af::ScreenPoint ahead = af::ProjectToScreen({0, 0, 10}, toClip, 1280, 720);
    // A point on the view axis lands in the middle: 1280 / 2 = 640 and 720 / 2 = 360.
    EXPECT_NEAR(ahead.x, 640, 0.5f);
    EXPECT_NEAR(ahead.y, 360, 0.5f);
    // Depth is the distance along the view axis in world units, not a normalised value.
    EXPECT_NEAR(ahead.depth, 10, 1e-4f);
    const af::ScreenPoint right = af::ProjectToScreen({3, 2, 10}, toClip, 1280, 720);
    EXPECT_GT(right.x, 640);
    EXPECT_LT(right.y, 360) << "above the axis is up the screen";
    // tan(30°) × 10 above the axis is the top edge.
    const af::ScreenPoint top = af::ProjectToScreen({0, 10 * std::tan(30 * af::DegToRad), 10}, toClip, 1280, 720);
    // The 60 degree field of view is vertical, 30 degrees to each side of the axis, so this height
    // of about 5.77 at distance 10 meets row 0.
    EXPECT_NEAR(top.y, 0, 0.5f);
}

} // namespace
} // namespace combat_test
