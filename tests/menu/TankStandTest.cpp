// The preparation screen's tank in 3D: the camera puts the stand in the middle of the view
// area whatever the screen's shape, the stand turns, and it carries the selected tank's model.
#include <cmath>

#include "game/menu/TankStand.h"
#include "platform/visual/CameraView.h"
#include "tests/menu/MenuRig.h"

namespace {

// Where a world point lands on the screen, as the renderer projects it.
af::UiVec2 Project(const TankStand::Pose& pose, const af::Vec3& point, float w, float h, float fov) {
    // Undoes the camera's pose, which gives the point in camera axes with z as its depth. The
    // divisions below need the point in front of the camera, with z above 0.
    const af::Vec3 q = pose.rotation.Inverse() * (point - pose.position);
    // The field of view is the vertical one, in degrees, so x alone is scaled by the aspect ratio
    // below.
    const float tanHalf = std::tan(fov * 0.5f * 3.14159265f / 180);
    const float nx = q.x / (q.z * tanHalf * (w / h)), ny = q.y / (q.z * tanHalf);
    // Maps -1..1 to pixels with y turned over, since screen y grows downward. An nx of -0.475 on a
    // width of 1280 lands at 336, the middle of the first case's area.
    return {(nx + 1) * 0.5f * w, (1 - ny) * 0.5f * h};
}

} // namespace

TEST(TankStand, TheCameraPutsTheTankInTheMiddleOfTheViewArea) {
    struct Case {
        const char* name;
        float w, h;
        af::UiBox area;
    };
    // Three of the four areas lie off the screen's centre, so a camera aimed straight at the
    // target would miss them.
    const Case cases[] = {{"left half of 1280x720", 1280, 720, {32, 100, 608, 512}},
                          {"left half of a phone", 2340, 1080, {48, 150, 1122, 760}},
                          {"the whole screen", 800, 360, {0, 0, 800, 360}},
                          {"a corner", 1920, 1080, {1500, 60, 360, 300}}};
    const af::Vec3 target{0, 1.6f, 0};
    const float radius = 4, fov = 40, fill = 0.9f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TankStand::Pose pose = TankStand::Frame(target, radius, c.area, c.w, c.h, fov, 12, fill);
        const af::UiVec2 centre = Project(pose, target, c.w, c.h, fov);
        EXPECT_NEAR(centre.x, c.area.x + c.area.w / 2, 0.5f);
        EXPECT_NEAR(centre.y, c.area.y + c.area.h / 2, 0.5f);
        // The sphere's edge across the camera's view stays within the area.
        const af::Vec3 side = pose.rotation * af::Vec3::Right() * radius, up = pose.rotation * af::Vec3::Up() * radius;
        // Right and up are turned by the camera's rotation, so these four points lie 4 units from
        // the target and at the same depth as it. One pixel of slack is allowed on each side.
        for (const af::Vec3& edge : {target + side, target - side, target + up, target - up}) {
            const af::UiVec2 p = Project(pose, edge, c.w, c.h, fov);
            EXPECT_GE(p.x, c.area.x - 1);
            EXPECT_LE(p.x, c.area.Right() + 1);
            EXPECT_GE(p.y, c.area.y - 1);
            EXPECT_LE(p.y, c.area.Bottom() + 1);
        }
        EXPECT_LT(af::Dot(pose.rotation * af::Vec3::Forward(), af::Vec3::Up()), 0) << "it looks down";
    }
}

TEST(TankStand, TheStandTurnsWithTheSelectedTanksModelWhileTheScreenIsShown) {
    MenuRig rig;
    rig.Record().GetTankByName("KV-1")->unlock = true;
    EXPECT_EQ(rig.Engine().Find("Garage"), nullptr) << "the garage's world is away until the screen opens";
    rig.ChooseSide();
    rig.Tap("missonsButton");
    rig.Tap("LevelButton:0");
    auto& stand = rig.Get<TankStand>("prepare");
    ASSERT_NE(rig.Engine().Find("Garage"), nullptr) << "the garage's world is out while the screen is shown";
    EXPECT_EQ(stand.ShownTank(), "T-34");
    // Names the turntable's first live child, as a replaced model may still be listed after it is
    // destroyed. Without a turntable the empty list gives "(none)", so the comparison fails and no
    // null pointer is read.
    auto model = [&] {
        af::Object* turntable = rig.Engine().Find("Turntable");
        for (af::Object* child : turntable ? turntable->Children() : std::vector<af::Object*>{})
            if (!child->IsDestroyed()) return child->Name();
        return std::string("(none)");
    };
    EXPECT_EQ(model(), "T-34(Clone)");
    const float yaw = stand.Yaw();
    rig.Frames(30);  // one second
    // The added 360 carries the difference over a wrap: a turn from 350 to 10 gives -340 + 360 =
    // 20 degrees.
    EXPECT_NEAR(std::fmod(stand.Yaw() - yaw + 360, 360.0f), stand.degreesPerSecond, 0.5f);
    const af::Vec3 camera = rig.Engine().Find("Main Camera")->Position();
    EXPECT_GT(af::Distance(camera, stand.Target()), stand.Radius()) << "the camera stands outside the tank";

    rig.Tap("prepare/backButton");
    EXPECT_EQ(rig.Engine().Find("Garage"), nullptr) << "and hidden on the other screens";
    // Written straight to the record while the screen is closed, so the stand has to take the new
    // choice from there once it opens again.
    rig.Record().currentPlayerTank = rig.Record().GetTankByName("KV-1");
    rig.Tap("LevelButton:0");
    rig.Frames();
    EXPECT_EQ(stand.ShownTank(), "KV-1");
    EXPECT_EQ(model(), "KV-1(Clone)");
}
