#include "game/battle/BattleHud.h"

#include <string>
#include <vector>

#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/battle/HudWidgets.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/PopupPanel.h"
#include "game/battle/RestartBtn.h"
#include "game/battle/TeamColumn.h"
#include "game/battle/WinScreen.h"
#include "game/combat/Detecter.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TargetPointer.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/DrivingControls.h"

using af::UiColor;
using af::UiVec2;
using namespace canvas;
using namespace hud;

namespace {

// Health-bar sizes: up to TeamColumn::CompactAbove tanks a side stack as bars, more fold into
// tiles; both stay within the top 420 units, clear of the controls at the bottom of the screen.
constexpr UiVec2 BarSize{210, 24};
constexpr UiVec2 AvatarSize{40, 20};  // the tank's side view, twice as wide as high
constexpr float BarSpacing = 2;

// A result popup's line for a save that failed: hidden until GameManager::SaveProgress needs it
// (the column closes up round it meanwhile).
af::Label* NotSavedLine(af::Engine& engine, af::Object* panel) {
    af::Label* line = PopupLine(engine, panel, "NotSaved", "Progress not saved: it is tried again at the next save", 20, 30);
    line->color = {0.95f, 0.35f, 0.25f, 1};
    line->GetObject().SetActive(false);
    return line;
}

af::Object* MakeTeamColumn(af::Engine& engine, af::Object* canvas, const char* name, UiVec2 anchor, float x) {
    af::Object* column = Pinned(engine, canvas, name, anchor, {x, 12}, {BarSize.x, 420});
    auto* layout = column->AddComponent<af::VerticalLayout>();
    layout->spacing = BarSpacing;
    layout->controlChildWidth = true;
    column->AddComponent<TeamColumn>(anchor.x > 0.5f);
    return column;
}

// One health bar: frame, fill, percentage and name. The player's bar is framed in the accent
// colour.
af::Object* HealthBar(af::Engine& engine, bool rightSide, bool player) {
    const std::vector<UiColor> bands{{0.30f, 0.78f, 0.28f, 1}, {0.93f, 0.74f, 0.20f, 1}, {0.86f, 0.22f, 0.16f, 1}};
    af::Object* bar = engine.CreateObject("IngameTankInfo");
    af::EnsureWidgetRect(*bar).SetFixed(TopLeft, TopLeft, {0, 0}, BarSize);
    Image(bar, player ? AccentColor.WithAlpha(0.85f) : HudBackColor);
    auto* info = bar->AddComponent<IngameTankInfo>(bands);

    af::Object* avatar = Pinned(engine, bar, "Avatar", rightSide ? TopRight : TopLeft, {rightSide ? -2.0f : 2.0f, 2},
                                AvatarSize);
    // A light backing, and over it the tank's picture once the window has drawn one (hidden
    // until then: an image with no picture is a plain rectangle).
    info->avatar = Image(avatar, rightSide ? UiColor{0.78f, 0.76f, 0.7f, 0.9f} : UiColor{0.72f, 0.77f, 0.62f, 0.9f});
    af::Object* picture = Stretch(engine, avatar, "Picture");
    Image(picture, UiColor::White())->preserveAspect = true;
    picture->SetActive(false);

    const float inner = AvatarSize.x + 4;
    af::Object* back = Stretch(engine, bar, "Back", {rightSide ? 2.0f : inner, rightSide ? inner : 2.0f, 2, 2});
    Image(back, {0.02f, 0.02f, 0.02f, 0.8f});
    af::Object* fill = Stretch(engine, back, "Indicator");
    info->indicator = Image(fill, bands[0]);
    info->indicator->fillMethod = af::FillMethod::Horizontal;
    info->indicator->fillOrigin = rightSide ? af::FillOrigin::Right : af::FillOrigin::Left;

    info->playerName = Text(Stretch(engine, back, "PlayerName", {6, 6, 0, 0}), "", 16,
                            rightSide ? af::UiAlign::Right : af::UiAlign::Left);
    info->playerName->GetObject().SetActive(false);
    info->valueLabel = Text(Stretch(engine, back, "Value", {6, 6, 0, 0}), "100", 16,
                            rightSide ? af::UiAlign::Left : af::UiAlign::Right);
    return bar;
}

} // namespace

void RegisterBattleTemplates(af::Engine& engine) {
    engine.RegisterTemplate(BattleTemplates::HealthBarLeft, [](af::Engine& e) { return HealthBar(e, false, false); });
    engine.RegisterTemplate(BattleTemplates::HealthBarRight, [](af::Engine& e) { return HealthBar(e, true, false); });
    engine.RegisterTemplate(BattleTemplates::HealthBarPlayer, [](af::Engine& e) { return HealthBar(e, false, true); });

    engine.RegisterTemplate(BattleTemplates::Detecter, [](af::Engine& e) {
        af::Object* zone = e.CreateObject("Detecter");
        auto* sphere = zone->AddComponent<af::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 50;  // until the spawner gives it the tank's detection radius
        auto* detecter = zone->AddComponent<Detecter>();
        if (GameManager* hub = GameManager::instance(e)) {
            detecter->popupInfo = hub->popupInfo;
            detecter->targetImage = hub->targetImage;
        }
        return zone;
    });

}

af::Object* BuildBattleHud(af::Engine& engine, GameManager& hub, GuiManager& gui) {
    af::Object* canvas = engine.CreateObject("Canvas");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);  // the height is 720 units (fewer on a phone); wide phones get more width
    root->SetMinScale(MinScale);
    canvas->AddComponent<af::DrivingControls>();

    hub.ingameTankInfoLeft = BattleTemplates::HealthBarLeft;
    hub.ingameTankInfoRight = BattleTemplates::HealthBarRight;
    hub.ingameTankInfoPlayer = BattleTemplates::HealthBarPlayer;
    hub.detecter = BattleTemplates::Detecter;

    hub.leftTeamContainer = MakeTeamColumn(engine, canvas, "LeftTeamContainer", TopLeft, 12);
    hub.rightTeamContainer = MakeTeamColumn(engine, canvas, "RightTeamContainer", TopRight, -12);

    gui.pauseButton = Button(engine, canvas, "PauseButton", Top, {0, 12}, {64, 64}, "<b>II</b>", 30);

    af::Object* line = Pinned(engine, canvas, "PopupInfo", Top, {0, 96}, {760, 64});
    line->SetActive(false);
    auto* info = line->AddComponent<PopupInfo>();
    info->label = Text(line, "", 40);
    info->label->bestFit = true;
    info->label->minFontSize = 20;
    info->show_time = 2;
    info->flash_time = 1;
    hub.popupInfo = info;

    // Bottom right: the fire button in its reload ring, the ammunition pair to its left, the
    // repair kit further left. Offsets are pivot positions from the bottom-right corner.
    af::Object* ring = Pinned(engine, canvas, "CooldownIndicator", BottomRight, {-105, -105}, {170, 170});
    hub.cooldownIndicator = Image(ring, AccentColor.WithAlpha(0.9f));
    hub.cooldownIndicator->fillMethod = af::FillMethod::Radial360;
    hub.cooldownIndicator->fillOrigin = af::FillOrigin::Top;
    auto* fire = Button(engine, canvas, "FireButton", BottomRight, {-105, -105}, {146, 146}, "<b>FIRE</b>", 30, FireColor);
    hub.fireImage = fire->GetObject().GetComponent<af::ImageView>();
    af::Handle<af::DrivingControls> controls(canvas->GetComponent<af::DrivingControls>());
    fire->onClick.Add([controls] {
        if (af::DrivingControls* c = controls.Get()) c->PressFire();
    });

    hub.simpleAmmoButton = Button(engine, canvas, "SimpleAmmoButton", BottomRight, {-265, -160}, {110, 64}, "STD", 24);
    hub.additionalAmmoButton =
        Button(engine, canvas, "AdditionalAmmoButton", BottomRight, {-265, -74}, {110, 64}, "AP", 24);
    auto marker = [&](af::ButtonWidget* button) {
        af::Object* strip = Pinned(engine, &button->GetObject(), "Selected", Bottom, {0, 0}, {110, 6});
        Image(strip, AccentColor);
        return strip;
    };
    hub.simpleAmmoSelected = marker(hub.simpleAmmoButton);
    hub.additionalAmmoSelected = marker(hub.additionalAmmoButton);
    hub.additionalAmmoAmountLabel =
        Text(Pinned(engine, &hub.additionalAmmoButton->GetObject(), "Amount", TopRight, {-4, 2}, {48, 22}), "0", 18,
             af::UiAlign::TopRight);

    hub.repairButton = Button(engine, canvas, "RepairButton", BottomRight, {-385, -74}, {96, 96}, "<b>+</b>", 44, RepairColor);
    hub.repaiAmountLabel =
        Text(Pinned(engine, &hub.repairButton->GetObject(), "Amount", TopRight, {-4, 2}, {48, 22}), "0", 18,
             af::UiAlign::TopRight);

    // The marker hangs from the canvas's corner; the pointer moves it over its tank.
    af::Object* target = Pinned(engine, canvas, "TargetImage", TopLeft, {0, 0}, {72, 72});
    hub.targetImage = Image(target, {0.95f, 0.2f, 0.15f, 0.8f});
    hub.targetImage->SetEnabled(false);
    target->AddComponent<TargetPointer>();

    // Pause: resume, restart this battle, menu, rate us; it always shows its restart button.
    Popup pause = MakePopup(engine, canvas, "PausePopup", "PAUSED", {820, 260});
    auto pauseButtons = ButtonRow(engine, pause.panel,
                                  {{"Resume", "Resume"}, {"Restart", "Restart"}, {"Menu", "Menu"}, {"RateUs", "Rate us"}});
    gui.resumeButtonPause = pauseButtons[0];
    gui.menuButtonPause = pauseButtons[2];
    gui.rateUsButtonPause = pauseButtons[3];
    auto* restarter = pauseButtons[1]->GetObject().AddComponent<RestartBtn>();
    af::Handle<RestartBtn> restart(restarter);
    pauseButtons[1]->onClick.Add([restart] {
        if (RestartBtn* r = restart.Get()) r->RestartScene();
    });
    gui.pausePopup = pause.root->AddComponent<PopupPanel>();
    gui.pausePopup->buttonResume = gui.resumeButtonPause;
    gui.pausePopup->buttonMenu = gui.menuButtonPause;
    gui.pausePopup->buttonRestart = pauseButtons[1];
    gui.pausePopup->buttonRateUs = gui.rateUsButtonPause;

    // Victory: the reward (counted up when it is doubled), then one row of buttons: the doubling
    // offer while it stands, rate us, menu, next.
    Popup win = MakePopup(engine, canvas, "WinPopup", "VICTORY", {860, 340});
    af::Object* rewardRow = PopupRow(engine, win.panel, "RewardRow", {220, 56}, 16);
    Text(Pinned(engine, rewardRow, "RewardCaption", Center, {0, 0}, {220, 56}), "Reward", 30, af::UiAlign::Right);
    gui.reward = Text(Pinned(engine, rewardRow, "Reward", Center, {0, 0}, {220, 56}), "0", 40, af::UiAlign::Left);
    gui.reward->color = AccentColor;
    gui.notSavedWin = NotSavedLine(engine, win.panel);
    auto winButtons = ButtonRow(engine, win.panel, {{"RateUs", "Rate us"}, {"Menu", "Menu"}, {"Next", "Next"}});
    af::Object* winRow = winButtons[0]->GetObject().Parent();
    gui.doubleRewardButton = RowButton(engine, winRow, "DoubleReward", "<b>x2</b> Watch video", BuyColor);
    gui.doubleRewardButton->GetObject().SetAsFirstSibling();
    gui.rateUButton = winButtons[0];
    gui.menuButton = winButtons[1];
    gui.nextButton = winButtons[2];
    gui.winPopup = win.root->AddComponent<PopupPanel>();
    gui.winPopup->buttonMenu = gui.menuButton;
    gui.winPopup->buttonNext = gui.nextButton;
    gui.winPopup->buttonRateUs = gui.rateUButton;
    auto* winScreen = win.root->AddComponent<WinScreen>();
    winScreen->doubleRewardButton = gui.doubleRewardButton;

    // Defeat: what happened, then one row: rate us, menu, try again.
    Popup lose = MakePopup(engine, canvas, "LosePopup", "DEFEAT", {760, 320});
    PopupLine(engine, lose.panel, "Reason", "Your tank was destroyed", 26, 40)->color = {0.85f, 0.88f, 0.8f, 1};
    gui.notSavedLose = NotSavedLine(engine, lose.panel);
    auto loseButtons = ButtonRow(engine, lose.panel, {{"RateUs", "Rate us"}, {"Menu", "Menu"}, {"TryAgain", "Try again"}});
    gui.rateUsButtonLose = loseButtons[0];
    gui.menuButtonLose = loseButtons[1];
    gui.tryAgainButton = loseButtons[2];
    gui.losePopup = lose.root->AddComponent<PopupPanel>();
    gui.losePopup->buttonMenu = gui.menuButtonLose;
    gui.losePopup->buttonRestart = gui.tryAgainButton;
    gui.losePopup->buttonRateUs = gui.rateUsButtonLose;

    hub.rateUsButton = {gui.rateUButton, gui.rateUsButtonLose, gui.rateUsButtonPause};

    af::Object* loading = Stretch(engine, canvas, "Loading");
    loading->SetActive(false);
    Image(loading, {0.03f, 0.04f, 0.03f, 1})->blocksPointer = true;
    Text(Pinned(engine, loading, "Text", Center, {0, 0}, {600, 80}), "<b>Loading...</b>", 44)->markup = true;
    hub.loading = loading;
    return canvas;
}
