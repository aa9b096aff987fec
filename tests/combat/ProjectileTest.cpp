// Shells: their blast values from their row, the life time, one explosion whatever the number
// of contacts, the push of the blast, and damage only to an enemy tank struck directly.
#include "tests/combat/CombatRig.h"

#include "game/battle/DestroyableObject.h"

namespace combat_test {
namespace {

// Counts the contacts a shell receives, into a counter that outlives the shell.
class ContactCounter : public af::Component {
public:
    explicit ContactCounter(int* count) : count(count) {}

protected:
    void OnCollisionEntered(const af::Collision&) override { ++*count; }

private:
    int* count;
};

// Shells are put straight into the world, without a gun, so that start, speed and owner are exact.
// A shell is gone after it explodes: cases that look at it later hold a handle, and the others
// check the marks and the tanks.
class Shells : public CombatRig {
protected:
    // The owner is set before any frame runs, so it is known at the first contact. A null owner
    // will do for shells that strike no tank.
    Projectile* Shoot(const char* shell, const Vec3& from, const Vec3& velocity, TankController* owner) {
        af::Object* o = engine.Instantiate(shell, from);
        auto* p = o->GetComponent<Projectile>();
        p->SetOwner(owner);
        o->GetComponent<af::Body>()->SetVelocity(velocity);
        return p;
    }
    // A 1-unit cube of mass 100. A kinematic one does not answer to forces until something
    // switches it to simulated.
    af::Body* FreeBox(const Vec3& position, bool kinematic = false) {
        af::Object* o = engine.CreateObject("crate");
        o->localPosition = position;
        o->AddComponent<af::BoxCollider>()->size = {1, 1, 1};
        auto* b = o->AddComponent<af::Body>();
        b->SetMass(100);
        b->SetKinematic(kinematic);
        return b;
    }
};

TEST_F(Shells, TakeTheirBlastFromTheirRowByTheCopysName) {
    Projectile* special = Shoot("SpecialShell", {0, 50, 0}, {}, nullptr);
    Projectile* stray = Shoot("StrayShell", {20, 50, 0}, {}, nullptr);
    // The values are taken from the row in the shell's first frame, not when it is created.
    Frames(1);
    EXPECT_EQ(special->lifeTimeOfTheBullet, 4);
    EXPECT_FLOAT_EQ(special->explosionForce, 200000);
    EXPECT_FLOAT_EQ(special->explosionRadius, 3);
    EXPECT_EQ(special->explosionPrefab, "Blast");
    EXPECT_TRUE(special->rigid && special->rigid->ContinuousCollision());
    EXPECT_EQ(stray->lifeTimeOfTheBullet, 5) << "no row: the defaults stay";
    EXPECT_FLOAT_EQ(stray->explosionForce, 300000);
    EXPECT_FLOAT_EQ(stray->explosionRadius, 5);
}

TEST_F(Shells, AShellThatHitsNothingExplodesOnlyOnceItsAgePassesItsLifeTime) {
    // The handle turns false when the shell is removed, where a plain pointer would dangle.
    af::Handle<Projectile> shell(Shoot("SpecialShell", {0, 50, 0}, {}, nullptr));  // 4 s
    // 0.25 has an exact binary form, so 16 steps add up to 4 without rounding. An age equal to the
    // life time is not past it; the next step, at 4.25 s, is.
    Frames(16, 0.25f);  // exactly 4 s
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->HasExploded());
    EXPECT_EQ(Count("Blast"), 0);
    Frames(1, 0.25f);
    EXPECT_FALSE(shell) << "removed after its explosion";
    EXPECT_EQ(Count("Blast"), 1);
}

TEST_F(Shells, AHitOnATankOfTheOwnSideExplodesAndPushesButDoesNoDamage) {
    RigTank owner = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank friendTank = ArmedTank(Tank::AllyType::AntiNazy, {});
    // Beside the hull's front, out of the shell's path but close enough for the blast.
    af::Body* crate = FreeBox({2.5f, 1, -4});
    af::Handle<Projectile> shell(Shoot("StdShell", {0, 1.25f, -6}, {0, 0, 60}, owner.controller));
    Frames(10);
    EXPECT_FALSE(shell);
    EXPECT_EQ(Count("Blast"), 1);
    EXPECT_FLOAT_EQ(friendTank.controller->CurrentArmor(), 100);
    EXPECT_GT(crate->Velocity().Length(), 0.01f) << "the blast pushes what is near";
}

TEST_F(Shells, OnlyTheEnemyStruckIsDamagedThoughBothArePushed) {
    RigTank owner = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank struck = ArmedTank(Tank::AllyType::Nazy, {}, true);
    // Near enough to the struck tank for the blast to move it, which shows that it was reached and
    // still lost no armour.
    RigTank beside = ArmedTank(Tank::AllyType::Nazy, {3.2f, 0, 0}, true);
    Shoot("StdShell", {0, 1.25f, -6}, {0, 0, 60}, owner.controller);
    Frames(10);
    EXPECT_FLOAT_EQ(struck.controller->CurrentArmor(), 70);
    EXPECT_FLOAT_EQ(beside.controller->CurrentArmor(), 100) << "no splash damage";
    EXPECT_GT(beside.body->Velocity().Length(), 0.001f);
    EXPECT_FLOAT_EQ(owner.controller->CurrentArmor(), 100);
}

TEST_F(Shells, SeveralContactsAtOnceMakeOneExplosionAndOneHit) {
    RigTank owner = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {}, true);
    // A track guard across the hull's front: the shell appears touching both.
    af::Object* guard = engine.CreateObject("guard", enemy.root);
    // A child of the tank, so that striking it counts as striking the tank.
    guard->localPosition = {0, 1.25f, -3};
    guard->AddComponent<af::BoxCollider>()->size = {3.2f, 1, 0.4f};
    int contacts = 0;
    // Created at rest inside both colliders, so both contacts arrive in the same step.
    af::Object* shell = engine.Instantiate("StdShell", {0, 1.25f, -3});
    shell->AddComponent<ContactCounter>(&contacts);
    shell->GetComponent<Projectile>()->SetOwner(owner.controller);
    Frames(3);
    ASSERT_GE(contacts, 2) << "the case needs two contacts in one step";
    EXPECT_EQ(Count("Blast"), 1);
    // One hit leaves 70; a hit for each contact would leave 40 or less.
    EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 70);
}

TEST_F(Shells, TheDamageIsTheOwnersAtTheMomentOfImpact) {
    RigTank owner = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {}, true);
    Shoot("StdShell", {0, 1.25f, -20}, {0, 0, 50}, owner.controller);  // fired with the standard row
    // 0.1 s at 50 units a second is 5 units, so the shell is near z = -15 and still well short of
    // the tank.
    Frames(5);
    owner.gun->SelectAmmo(1);  // switched while the shell flies
    Frames(30);
    // 100 - 90 = 10. Damage fixed at the moment of firing would have left 70.
    EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 10) << "30 + 60 at impact";
}

struct BlastCase {
    const char* name;
    float explosionRadius;
    float distance;  // from the blast to the crate's centre
    bool released;   // switched from kinematic to simulated
    bool pushed;
};

class BlastReach : public Shells, public ::testing::WithParamInterface<BlastCase> {};

// Two distances are at work. Bodies are looked for within 5 units, and those found become
// simulated; the push then fades out at explosionRadius. With radius 1 a crate at 4 is released
// but not pushed, and with radius 20 a crate at 7 is not even found.
TEST_P(BlastReach, IsAFixedFiveUnitsWhateverTheRadius) {
    const BlastCase& c = GetParam();
    Projectile* shell = Shoot("StrayShell", {0, 50, 0}, {}, nullptr);
    Frames(1);
    // Set after the first frame, when the shell has finished taking its own values.
    shell->explosionRadius = c.explosionRadius;
    // The crates lie on different axes, so they can't touch and disturb each other. Their near
    // faces are half a unit closer than the distance: 3.5 for a crate at 4, 6.5 for one at 7.
    af::Body* kinematic = FreeBox({c.distance, 50, 0}, /*kinematic=*/true);
    af::Body* loose = FreeBox({0, 50, c.distance});
    Frames(1);
    shell->Explosion();
    Frames(2);
    EXPECT_EQ(!kinematic->IsKinematic(), c.released);
    EXPECT_EQ(loose->Velocity().Length() > 0.01f, c.pushed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlastReach,
                         ::testing::Values(BlastCase{"NearWithinRadius", 5, 3, true, true},
                                           BlastCase{"NearPastASmallRadius", 1, 4, true, false},
                                           BlastCase{"FarDespiteALargeRadius", 20, 7, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Breakable props are triggers, which a shell's body passes through; the shell meets them itself.
// At 160 m/s a shell moves 3.2 m a step, past a 0.3 m fence without ever overlapping it at the
// end of a step.
TEST_F(Shells, AShellBreaksAPropOnItsWayAndFliesOnOrExplodesAsThePropsKindSays) {
    struct Case {
        const char* name;
        DestroyableObject::ObjectType kind;
        Vec3 size;
        // True if the shell breaks the prop and goes on to the tank, false if it explodes at the
        // prop.
        bool fliesOn;
    };
    const Case cases[] = {
        {"fence", DestroyableObject::ObjectType::Fence, {5, 1.3f, 0.3f}, true},
        {"shed", DestroyableObject::ObjectType::Wood, {3, 2.5f, 3}, false},
    };
    MakeBattle();
    gm->woodDestroyPrefab = "Splinters";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the marks of the previous pass, or its blast and splinters would be counted
        // again.
        for (Marker* m : engine.FindAll<Marker>()) engine.Destroy(&m->GetObject());
        RigTank owner = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
        RigTank enemy = ArmedTank(Tank::AllyType::Nazy, {0, 0, 30}, true);
        af::Object* prop = engine.CreateObject(c.name);
        prop->localPosition = {0, 0, 10};
        auto* box = prop->AddComponent<af::BoxCollider>();
        box->size = c.size;
        // Raises the box by half its height so that it stands on the ground; the shell at height 1
        // then meets the 1.3 high fence.
        box->center = {0, c.size.y / 2, 0};
        box->isTrigger = true;
        prop->AddComponent<DestroyableObject>()->objectType = c.kind;
        engine.CreateObject("planks", prop);  // a part of its look
        af::Handle<af::Object> watched(prop);
        Frames(1);

        // With 3.2 units a step the shell's centre is at 6.45, 9.65 and 12.85, while the fence
        // spans 9.85 to 10.15. It skips the fence, so a check at the end of each step would miss
        // it.
        Shoot("StdShell", {0, 1, 0.05f}, {0, 0, 160}, owner.controller);
        // Up to 64 units of flight, well past the tank at 30.
        Frames(20);
        EXPECT_FALSE(watched) << "the prop is broken";
        EXPECT_EQ(Count("Splinters"), 1);
        ASSERT_EQ(Count("Blast"), 1);
        float blastZ = 0;
        for (Marker* m : engine.FindAll<Marker>())
            if (m->kind == "Blast") blastZ = m->GetObject().Position().z;
        if (c.fliesOn) {
            EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 70) << "the shell went on to the tank";
            EXPECT_GT(blastZ, 25);
        } else {
            EXPECT_FLOAT_EQ(enemy.controller->CurrentArmor(), 100) << "the shell stopped at the prop";
            // The shed's front is at 8.5. An explosion at the end of the step, at 9.65, would fall
            // outside the tolerance.
            EXPECT_NEAR(blastZ, 10 - c.size.z / 2, 0.5f) << "it explodes where it met the prop";
        }
        // The next pass puts its tanks in the same places, so these have to go first; the frame
        // after them completes the removal.
        engine.Destroy(owner.root);
        engine.Destroy(enemy.root);
        Frames(1);
    }
}

TEST_F(Shells, AShellExplodesOnceEvenWhenAskedAgain) {
    Projectile* shell = Shoot("StdShell", {0, 50, 0}, {}, nullptr);
    Frames(1);
    shell->Explosion();
    // No frame runs between the calls, so the shell's own state has to stop the second one, not
    // its removal.
    shell->Explosion();
    EXPECT_EQ(Count("Blast"), 1);
}

} // namespace
} // namespace combat_test
