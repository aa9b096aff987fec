#pragma once
// The preparation screen's tank in 3D: the selected tank's model on a stand that turns slowly,
// in the menu scene's own small world (ground, stand, the battle's sun and sky), with the main
// camera placed so that the tank stands in the middle of the screen's view area whatever the
// window's shape. The world is active only while the screen is shown (the other screens cover
// it). Headless nothing is drawn; the stand turns all the same.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiTypes.h"

namespace af {
class Object;
class UiRoot;
class WidgetRect;
}

class TankStand : public af::Component {
public:
    af::Object* garage = nullptr;     // the 3D world
    af::Object* turntable = nullptr;  // turns; the model stands on it
    af::Object* camera = nullptr;     // the scene's main camera
    af::WidgetRect* viewArea = nullptr;  // where on the screen the tank stands
    af::UiRoot* canvas = nullptr;
    float degreesPerSecond = 12;  // real time: it turns on while an advertisement freezes the game
    float pitch = 12;             // degrees the camera looks down
    float fill = 0.92f;           // share of the view area's smaller side the tank may take

    struct Pose {
        af::Vec3 position;
        af::Quat rotation;
    };
    // The camera pose that shows a sphere of `radius` around `target` in the middle of `area`
    // (screen pixels) of a `screenW` x `screenH` picture with a vertical field of view of
    // `fovDegrees`, looking down by `pitchDegrees`, the sphere taking `fill` of the area's
    // smaller side.
    static Pose Frame(const af::Vec3& target, float radius, const af::UiBox& area, float screenW, float screenH,
                      float fovDegrees, float pitchDegrees, float fill);

    const std::string& ShownTank() const { return shown; }
    float Yaw() const { return yaw; }
    // The model's bounding sphere about the turntable's axis.
    af::Vec3 Target() const { return target; }
    float Radius() const { return radius; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnAfterFrame() override;

private:
    void ShowTank(const std::string& name);
    void MeasureModel();

    std::string shown;
    af::Handle<af::Object> model;
    float yaw = 215;  // the front towards the camera's left to begin with
    af::Vec3 target{0, 1.5f, 0};
    float radius = 4;
};
