#pragma once
// Builders of the reward features' widgets inside a canvas of the menu (or a test's own
// canvas): each makes the component with its panel, its opener button and its labels, wired as
// an authored scene would be, and returns the component. Layouts are in canvas units of a
// 1280x720 reference matched to the height, so they fit every landscape screen from 800x360
// to 2340x1080. Button objects carry the names of the operations they run (OnClaimClick,
// OnCloseClick, InitSpin, OnClickSpin), which is how scripts find them.
#include "game/rewards/DailyRewardTable.h"
#include "game/rewards/SpinWheelSetup.h"

namespace af {
class Engine;
class Object;
}

namespace Vex::Plugins {

namespace DailyReward {
class DailyRewardScript;
// The daily panel (hidden until a reward is due), its opener "OnClaimClick" at the top left
// with the time to the next reward, and, in development builds only, the debug controls.
DailyRewardScript* BuildDailyRewardPanel(af::Engine& engine, af::Object* canvas, const DailyRewardTable& table);
}

namespace RewardSpin {
class RewardSpinScript;
// The wheel's panel (hidden), its opener "InitSpin" below the daily one (shown once a rewarded
// advertisement is ready) and the wheel with its sectors and popups.
RewardSpinScript* BuildRewardSpin(af::Engine& engine, af::Object* canvas, const SpinWheelData& data);
}

} // namespace Vex::Plugins
