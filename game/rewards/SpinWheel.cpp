/*
 * Draws a sector, has the panel pay it, and then turns the picture until that sector is under the
 * pointer. StartSpin fixes the duration, the sector and the final angle; SpinTheWheel moves the
 * wheel there frame by frame through SetRotation, which also carries the labels along;
 * RewardPlayer then tells the panel to show the result. SetupWheel must have found the sector
 * angle before a spin, so StartSpin calls it when the angle is still 0. The spinning flag keeps
 * turns from overlapping.
 */
#include "game/rewards/SpinWheel.h"

#include <cmath>

#include "game/rewards/RewardSpinScript.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "game/rewards/SceneInstance.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WidgetRect.h"

namespace Vex::Plugins::RewardSpin {

SpinWheel* SpinWheel::instance(af::Engine& engine) {
    return Vex::Utils::RegisteredOrFirst(engine, _instance);
}

void SpinWheel::OnCreate() {
    if (!_instance(GetEngine())) _instance.Set(GetEngine(), this);
}

void SpinWheel::OnDestroyed() { _instance.Clear(GetEngine(), this); }

void SpinWheel::OnFirstFrame() {
    if (!transform) transform = GetObject().GetComponent<af::ImageView>();
    SetupWheel();
}

void SpinWheel::SetupWheel() {
    spinning = false;
    const int n = setup ? static_cast<int>(setup->rewardsList.size()) : 0;
    // Integer division drops the remainder: 8 sectors get 45 degrees, while 7 get 51 and cover
    // 357. An angle of 0 means that there is nothing to spin, and StartSpin refuses it.
    anglePerItem = n > 0 ? static_cast<float>(360 / n) : 0.0f;  // whole degrees, as authored art expects
    PlaceLabels();
}

void SpinWheel::SetRotation(float degrees) {
    zRotation = degrees;
    if (transform) transform->rotation = -degrees;  // the widget turns clockwise for a positive angle
    PlaceLabels();
}

void SpinWheel::PlaceLabels() {
    const af::WidgetRect* wheel = transform ? transform->GetObject().GetComponent<af::WidgetRect>() : nullptr;
    const float size = wheel ? std::min(wheel->sizeDelta.x, wheel->sizeDelta.y) : 0.0f;
    for (size_t i = 0; i < sectorLabels.size(); ++i) {
        if (!sectorLabels[i]) continue;
        // Clockwise from the top, in screen terms (y grows downwards).
        const float degrees = static_cast<float>(i) * anglePerItem - zRotation;
        const float radians = degrees * 3.14159265358979f / 180.0f;
        // The sine gives the offset to the right and the negated cosine the offset upwards. With
        // 45-degree sectors and a rotation of 90, label 2 is at 0 degrees, straight above the
        // centre.
        sectorLabels[i]->position = {size * labelRadius * std::sin(radians), -size * labelRadius * std::cos(radians)};
    }
}

void SpinWheel::StartSpin() {
    if (spinning) return;
    if (anglePerItem <= 0) SetupWheel();  // a spin asked for before the wheel's first frame
    if (!setup || setup->rewardsList.empty() || anglePerItem <= 0) {
        af::Log::Error("reward wheel: the wheel has no sectors; no spin");
        return;
    }
    af::Engine& engine = GetEngine();
    // The maximum is excluded, so the default range of 1 to 3 gives 1 or 2, and the turn lasts 5
    // or 10 seconds.
    randomTime = engine.random.Range(setup->spinDurationMin, setup->spinDurationMax);
    itemNumber = setup->GetRandItem(engine.random);
    // The prize is decided now, so it is paid and saved now: the turning only shows it.
    RewardSpinScript* script = RewardSpinScript::instance(engine);
    if (script) script->itemNumber = itemNumber;
    if (RewardSpinUIHandler* panel = RewardSpinUIHandler::instance(engine)) panel->AddMoney(setup->GetReward(itemNumber));
    const float time = 5.0f * static_cast<float>(randomTime);
    // The second part is whole turns, so only the first decides where the wheel stops. Sector 3 at
    // 45 degrees, with speed 3 and randomTime 2, gives 135 + 2160 = 2295, which is 135 past six
    // full turns.
    const float maxAngle = anglePerItem * static_cast<float>(itemNumber) + static_cast<float>(360 * setup->speed * randomTime);
    StartRoutine(SpinTheWheel(time, maxAngle));
}

af::Routine SpinWheel::SpinTheWheel(float time, float maxAngle) {
    spinning = true;
    if (!transform) transform = GetObject().GetComponent<af::ImageView>();
    float timer = 0;
    // The last spin's whole turns are dropped so that the wheel keeps turning forwards. After a
    // stop at 2295 the start is 135, and a new target of 1170 leaves 1035 to travel; from 2295 it
    // would run backwards.
    float start = std::fmod(zRotation, 360.0f);
    if (start < 0) start += 360.0f;
    const float travel = maxAngle - start;
    const int count = static_cast<int>(animationCurves.size());
    const int index = GetEngine().random.Range(0, count);  // drawn in every case
    const AnimationCurve* curve = &animationCurve;
    if (useRandom && count > 0) {
        af::Log::Info("Animation Curve №" + std::to_string(index));
        curve = &animationCurves[static_cast<size_t>(index)];
    }
    if (soundWheel) {
        soundWheel->loop = true;
        soundWheel->Play();
    }
    while (timer < time) {
        SetRotation(start + travel * curve->Evaluate(timer / time));
        timer += GetEngine().time.deltaTime;
        if (soundWheel) soundWheel->pitch = animationCurveSound.Evaluate(timer / time);
        co_await af::NextFrame();
    }
    // The last frame seldom falls exactly on the end time, so the final angle is set outright,
    // whatever value the curve ends on.
    SetRotation(start + travel);
    // Cleared before the result is shown, so that a spin requested from then on is not ignored.
    spinning = false;
    if (soundWheel) soundWheel->Stop();
    RewardPlayer();
}

void SpinWheel::RewardPlayer() {
    af::Engine& engine = GetEngine();
    RewardSpinScript* script = RewardSpinScript::instance(engine);
    // Written again because InitSpin sets the script's number to 0 if the panel is opened during
    // the turn, and SpinCompleted reads the sector from there.
    if (script) script->itemNumber = itemNumber;
    const int amount = setup ? setup->GetReward(itemNumber) : 0;
    af::Log::Info("reward wheel: sector " + std::to_string(itemNumber) + " pays " + std::to_string(amount) + " gold");
    // Paid when drawn (StartSpin); here the result is only shown.
    if (RewardSpinUIHandler* panel = RewardSpinUIHandler::instance(engine)) panel->SpinCompleted();
}

} // namespace Vex::Plugins::RewardSpin
