#pragma once
// The turning wheel. A spin draws its sector first and pays it at once (saved), then turns the
// wheel through whole turns along a motion curve so that it stops with that sector under the
// pointer, and only then shows the result; leaving the menu mid-spin loses nothing.
//
// The rotation is about the picture's centre, counter-clockwise for a positive angle, as an
// engine's z rotation; sector i is drawn i x anglePerItem degrees clockwise from the top, so at
// rotation i x anglePerItem it sits under the pointer. The sector amounts are labels kept upright
// around the turning picture.
#include <memory>
#include <vector>

#include "game/rewards/AnimationCurve.h"
#include "game/rewards/SpinWheelSetup.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace af {
class AudioSource;
class ImageView;
class WidgetRect;
}

namespace Vex::Plugins::RewardSpin {

class SpinWheel : public af::Component {
public:
    bool spinning = false;
    float anglePerItem = 0;
    int randomTime = 0;
    int itemNumber = 0;
    af::AudioSource* soundWheel = nullptr;
    bool useRandom = false;
    AnimationCurve animationCurve = AnimationCurve::Linear(0, 1);
    std::vector<AnimationCurve> animationCurves;
    AnimationCurve animationCurveSound = AnimationCurve::Linear(1, 1);
    af::ImageView* transform = nullptr;  // the wheel's picture; unset: the image on this object
    std::shared_ptr<const SpinWheelSetup> setup;
    std::vector<af::WidgetRect*> sectorLabels;  // one per sector, placed around the centre
    float labelRadius = 0.32f;                  // share of the wheel's size

    static inline const af::PerRun<SpinWheel> _instance{};
    static SpinWheel* instance(af::Engine& engine);

    void SetupWheel();
    void StartSpin();
    af::Routine SpinTheWheel(float time, float maxAngle);
    void RewardPlayer();

    // The wheel's rotation in degrees (counter-clockwise), as a transform would report it.
    float Rotation() const { return zRotation; }
    void SetRotation(float degrees);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void PlaceLabels();
    float zRotation = 0;
};

} // namespace Vex::Plugins::RewardSpin
