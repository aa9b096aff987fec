// The props' contact rules: breakable props under a collision, and the tutorial's fence.
#include <gtest/gtest.h>

#include "BattleRig.h"
#include "game/battle/DestroyableObject.h"
#include "game/battle/DestroyableObjectDetecter.h"
#include "game/battle/Wall.h"
#include "game/combat/Projectile.h"

using battletest::MakeRecord;
using battletest::Rig;

namespace {

// A body dropped from `height` onto whatever stands at the origin.
af::Object* Drop(af::Engine& engine, const char* name, float height) {
    // The sphere has a radius of 0.5, so from a height of 3 it falls about two units before it
    // meets the top of a box one unit high at the origin.
    af::Object* o = engine.CreateObject(name);
    o->localPosition = {0, height, 0};
    o->AddComponent<af::Body>()->SetMass(50);
    o->AddComponent<af::SphereCollider>()->radius = 0.5f;
    return o;
}

// It gets a collider but no Body, so it stays in place when something lands on it.
af::Object* StaticBox(af::Engine& engine, const char* name, af::Object* parent = nullptr) {
    af::Object* o = engine.CreateObject(name, parent);
    o->AddComponent<af::BoxCollider>()->size = {4, 1, 4};
    return o;
}

struct Splinters {
    int copies = 0;
};

} // namespace

// The marker counts on the prop that was hit. One on its parent must not break it, or a marked
// garden would lose its shed.
TEST(DestroyableObjectDetecter, BreaksAPropCarryingItsOwnMarkerOnly) {
    struct Case {
        bool markerOnParent;
        bool breaks;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.markerOnParent);
        Rig rig(MakeRecord());
        auto splinters = std::make_shared<Splinters>();
        // The factory shares the counter through a shared_ptr, so the count outlives whichever
        // side lets go first.
        rig.engine.RegisterTemplate("Test/Splinters", [splinters](af::Engine& e) {
            ++splinters->copies;
            return e.CreateObject("Splinters");
        });
        rig.hub->woodDestroyPrefab = "Test/Splinters";
        af::Object* holder = rig.engine.CreateObject("Garden");
        af::Object* prop = StaticBox(rig.engine, "Shed", holder);
        (c.markerOnParent ? holder : prop)->AddComponent<DestroyableObject>();
        Drop(rig.engine, "Crate", 3)->AddComponent<DestroyableObjectDetecter>();
        // The handle turns false once the prop is destroyed, where a plain pointer would dangle.
        af::Handle<af::Object> watched(prop);
        rig.Start();
        rig.Frames(100);
        EXPECT_EQ(static_cast<bool>(watched), !c.breaks);
        EXPECT_EQ(splinters->copies, c.breaks ? 1 : 0);
    }
}

TEST(Wall, TellsTheTutorialOfAShellAndNothingElse) {
    struct Case {
        bool shell;
        bool tutorial;
        int calls;
    };
    // The middle case leaves the callback unset, so a shell on a fence outside the tutorial must
    // pass without a call. The last drops a plain body, which must not count.
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.shell) + std::to_string(c.tutorial));
        Rig rig(MakeRecord());
        int calls = 0;
        af::Object* fence = StaticBox(rig.engine, "Fence");
        // As a trigger the fence reports the contact without stopping the body. One pass must give
        // one call, however many frames the overlap lasts.
        fence->GetComponent<af::BoxCollider>()->isTrigger = true;
        auto* wall = fence->AddComponent<Wall>();
        if (c.tutorial) wall->onShellHit = [&calls] { ++calls; };
        af::Object* falling = Drop(rig.engine, "Falling", 3);
        if (c.shell) falling->AddComponent<Projectile>();
        rig.Start();
        rig.Frames(60);
        EXPECT_EQ(calls, c.calls);
    }
}
