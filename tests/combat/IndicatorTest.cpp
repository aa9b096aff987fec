// The health bars: band colours at their edges, the percentage text, a bar without a maximum,
// and the bar that stands over a tank in the world.
#include "tests/combat/CombatRig.h"

#include "game/combat/ArmorIndicator.h"
#include "platform/engine/Log.h"
#include "platform/visual/CameraView.h"
#include "tests/support/CaseName.h"

namespace combat_test {
namespace {

// Gives health bars a maximum and a value and reads back the fill, the percentage text and the
// band colour. The share of the two numbers drives all three outputs, and the cases set the
// maximum before the value. Two parameterised suites walk through edge values, and the remaining
// cases run frames to see what a bar sets up by itself and how the world bar places and turns
// itself over a tank.
class Bars : public CombatRig {};

struct BandCase {
    float armour;  // of 100
    // Index into the bar's sliderColor: 0 high, 1 middle, 2 low.
    int band;
};

class BandEdges : public Bars, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandEdges, ColourTheBarByTheFirstBandThatHoldsTheShare) {
    IngameTankInfo* bar = MakeBar();
    bar->MaxValue(100);
    bar->Value(GetParam().armour);
    EXPECT_EQ(bar->indicator->color, bar->sliderColor[GetParam().band]) << "armour " << GetParam().armour;
}

// The bands hold 70 to 100, 35 to 69 and 0 to 34 percent. A share in none of them takes colour 0:
// 69.5 and 34.5 lie between bands, 130 and -5 outside. That -5 gives 0 and not 2 shows that the
// colour does not come from the clamped fill.
INSTANTIATE_TEST_SUITE_P(Shares, BandEdges,
                         ::testing::Values(BandCase{100, 0}, BandCase{70, 0}, BandCase{69.5f, 0},
                                           BandCase{69, 1}, BandCase{50, 1}, BandCase{35, 1},
                                           BandCase{34.5f, 0}, BandCase{34, 2}, BandCase{0, 2},
                                           BandCase{130, 0}, BandCase{-5, 0}),
                         [](const auto& info) { return "Armour" + af::test::NumberName(info.param.armour); });

struct LabelCase {
    float maximum, armour;
    const char* text;
    float fill;
};

class Percentages : public Bars, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(Percentages, ShowTheWholePercentOfTheClampedFill) {
    const LabelCase& c = GetParam();
    // Starts before the bar exists, so a message logged while it is made or filled counts too.
    af::LogCapture log;
    IngameTankInfo* bar = MakeBar();
    bar->MaxValue(c.maximum);
    bar->Value(c.armour);
    EXPECT_EQ(bar->valueLabel->Text(), c.text);
    EXPECT_FLOAT_EQ(bar->indicator->FillAmount(), c.fill);
    // The value reads back as given, 140 or -20 included; the clamp applies to the fill and the
    // text.
    EXPECT_FLOAT_EQ(bar->Value(), c.armour);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// The percentage is cut, not rounded: 115.8 of 200 is 0.579, shown as 57.
INSTANTIATE_TEST_SUITE_P(Values, Percentages,
                         ::testing::Values(LabelCase{100, 0, "0", 0}, LabelCase{100, 100, "100", 1},
                                           LabelCase{100, 140, "100", 1}, LabelCase{200, 115.8f, "57", 0.579f},
                                           LabelCase{100, -20, "0", 0},
                                           // a bar not yet given its maximum reads empty
                                           LabelCase{0, 80, "0", 0}, LabelCase{0, 0, "0", 0}),
                         [](const auto& info) {
                             // Armour 0 occurs with two maximums, so the name needs both numbers
                             // to stay unique.
                             return "Armour" + af::test::NumberName(info.param.armour) + "Of" +
                                    af::test::NumberName(info.param.maximum);
                         });

TEST_F(Bars, ABarStartsInTheHighBandAtFullScale) {
    IngameTankInfo* bar = MakeBar();
    bar->GetObject().localScale = {2, 2, 2};
    // Black is no band's starting colour here, so the frame has to set the high one.
    bar->indicator->color = {0, 0, 0, 1};
    Frames(1);
    EXPECT_EQ(bar->indicator->color, bar->sliderColor[0]);
    // GetColor takes a share from 0 to 1, not a percentage: 0.2 is 20 percent, in the low band.
    EXPECT_EQ(bar->GetColor(0.2f), bar->sliderColor[2]);
}

TEST_F(Bars, TheWorldBarStandsThreeUnitsUpFacingTheCamera) {
    af::Object* eye = engine.CreateObject("camera");
    eye->AddComponent<af::CameraView>();
    // At the bar's final height of 3, so the direction from bar to camera is level, exactly (0, 0,
    // -1).
    eye->localPosition = {0, 3, -20};
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    af::Object* holder = engine.CreateObject("armour bar", t.root);
    // A wrong place on purpose: the frame has to move the bar to its own offset.
    holder->localPosition = {5, 5, 5};
    auto* bar = holder->AddComponent<ArmorIndicator>();
    bar->indicator = holder->AddComponent<af::ImageView>();
    Frames(1);
    EXPECT_EQ(holder->localPosition, (Vec3{0, 3, 0}));
    EXPECT_NEAR(af::Dot(holder->Forward(), Vec3{0, 0, -1}), 1, 1e-4f) << "looking at the camera";

    // Without a maximum the share can't be divided out, and the bar reads empty. The next maximum
    // brings it back: 10 of 40 is 0.25.
    bar->MaxValue(0);
    bar->Value(10);
    EXPECT_FLOAT_EQ(bar->indicator->FillAmount(), 0);
    bar->MaxValue(40);
    bar->Value(10);
    EXPECT_FLOAT_EQ(bar->indicator->FillAmount(), 0.25f);
}

} // namespace
} // namespace combat_test
