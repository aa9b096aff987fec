// The follow camera: where it settles, that it never looks from inside walls or the ground, and
// that its smoothing does not depend on the frame rate.
#include <cmath>

#include "VehicleFixture.h"
#include "platform/vehicle/FollowCamera.h"

using namespace af;
using namespace af::test;

namespace {

class Camera : public VehicleTest {
protected:
    TestTank tank;
    FollowCamera* camera = nullptr;
    void SetUp() override {
        FlatGround();
        tank = Tank({0, 0.8f, 0});
        camera = engine.CreateObject("camera")->AddComponent<FollowCamera>();
        camera->SetTarget(tank.root, tank.turret);
        Run(1);
    }
};

TEST_F(Camera, SettlesBehindAndAboveTheTurretLookingAtTheTank) {
    Vec3 c = camera->GetObject().Position();
    Vec3 t = tank.root->Position();
    EXPECT_NEAR(c.z, t.z - camera->distance, 0.05f);
    EXPECT_NEAR(c.y, t.y + camera->height, 0.05f);
    Vec3 toLook = (t + Vec3::Up() * camera->lookHeight - c).Normalized();
    EXPECT_GT(Dot(camera->GetObject().Forward(), toLook), 0.999f);

    tank.gun->SetTurretYaw(90);  // turret to the right: the camera swings to the left side
    Run(3);
    c = camera->GetObject().Position();
    EXPECT_NEAR(c.x, t.x - camera->distance, 0.1f);
}

TEST_F(Camera, StaysInFrontOfAWallBetweenItAndTheTank) {
    Vec3 t = tank.root->Position();
    StaticBox("wall", {t.x, t.y + 3, t.z - 5}, {20, 10, 0.5f});
    Run(1);
    Vec3 c = camera->GetObject().Position();
    EXPECT_GT(c.z, t.z - 5 + 0.25f) << "the camera is on the tank's side of the wall";
}

TEST_F(Camera, KeepsItsClearanceAboveTheGround) {
    camera->height = 0.2f;  // would put it 0.8 m above the ground
    camera->Snap();
    Run(0.5f);
    EXPECT_NEAR(camera->GetObject().Position().y, camera->groundClearance, 0.01f);

    // Rising ground under the camera: a bank behind the tank, lower than the line of sight.
    Vec3 t = tank.root->Position();
    StaticBox("bank", {t.x, 0.75f, t.z - 10}, {30, 1.5f, 4});
    camera->height = 1.5f;
    camera->Snap();
    Run(0.5f);
    Vec3 c = camera->GetObject().Position();
    EXPECT_NEAR(c.z, t.z - camera->distance, 0.05f) << "the bank does not block the view";
    EXPECT_NEAR(c.y, 1.5f + camera->groundClearance, 0.01f) << "lifted above the bank's top";
}

TEST_F(Camera, FollowsTheSamePathAtAnyFrameRate) {
    auto settleAfterJump = [&](float frame) {
        camera->Snap();
        Run(0.5f);
        tank.body->SetPosition(tank.root->Position() + Vec3{6, 0, 0});
        tank.body->SetVelocity({});
        float t = 0;
        while (t < 0.4f - 1e-4f) {
            engine.Frame(frame);
            t += frame;
        }
        Vec3 out = camera->GetObject().Position() - tank.root->Position();
        tank.body->SetPosition(tank.root->Position() - Vec3{6, 0, 0});
        return out;
    };
    Vec3 fine = settleAfterJump(0.01f);
    Vec3 coarse = settleAfterJump(0.04f);
    EXPECT_LT(Distance(fine, coarse), 0.05f);
    EXPECT_GT(Distance(fine, {0, camera->height, -camera->distance}), 0.1f) << "still on its way after 0.4 s";
}

// Orbiting: the camera looks along its own bearing and pitch, at once, from `distance` behind
// the aim origin; walls and the caller's own obstacles pull it in along that line; on an eye
// part it looks from there.
TEST_F(Camera, OrbitsAlongItsOwnBearingAndClosesInBeforeObstacles) {
    camera->SetOrbit(90, -10);  // east, a little down, whatever the turret does
    Run(0.5f);
    const Vec3 along = FollowCamera::DirectionOf(90, -10);
    EXPECT_NEAR(along.x, std::cos(10 * DegToRad), 1e-5f);
    EXPECT_NEAR(along.y, -std::sin(10 * DegToRad), 1e-5f);
    const Object& eye = camera->GetObject();
    EXPECT_GT(Dot(eye.Forward(), along), 0.99999f);
    const Vec3 origin = camera->AimOrigin();
    EXPECT_NEAR(origin.y, tank.root->Position().y + camera->lookHeight + camera->orbitRise, 0.01f);
    EXPECT_LT(Distance(eye.Position(), origin - along * camera->distance), 0.01f);
    // A turn of the orbit shows in the next frame, not after a spring.
    camera->SetOrbit(-90, -10);
    Run(0.02f);
    EXPECT_GT(Dot(camera->GetObject().Forward(), FollowCamera::DirectionOf(-90, -10)), 0.99999f);

    // A wall behind the camera's place: in front of it, on the same line.
    StaticBox("wall", origin + Vec3{4, 0, 0}, {0.5f, 12, 20});
    Run(0.1f);
    EXPECT_LT(Distance(eye.Position(), origin), 4 - camera->wallMargin + 0.01f);
    EXPECT_GT(Dot((origin - eye.Position()).Normalized(), FollowCamera::DirectionOf(-90, -10)), 0.9999f);

    // What only the caller knows of (a tree's crown) pulls it in too.
    camera->SetOrbit(0, -10);
    camera->obstacleProbe = [](const Vec3&, const Vec3&, float length) { return std::min(length, 3.0f); };
    Run(0.1f);
    EXPECT_NEAR(Distance(eye.Position(), camera->AimOrigin()), 3 - camera->wallMargin, 0.05f);

    // The sight: from the gun, looking the same way.
    camera->SetEye(tank.mainGun);
    Run(0.02f);
    EXPECT_LT(Distance(eye.Position(), tank.mainGun->Position() + Vec3::Up() * camera->eyeRise), 0.01f);
    camera->ClearOrbit();
    camera->SetEye(nullptr);
    camera->obstacleProbe = nullptr;
    Run(2);
    EXPECT_NEAR(eye.Position().y, tank.root->Position().y + camera->height, 0.1f) << "behind the turret again";
}

}  // namespace
