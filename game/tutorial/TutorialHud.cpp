/*
 * Builds the tutorial's canvas in code and connects its buttons to the tutorial manager.
 * BuildTutorialHud creates the widgets and gathers plain pointers to them in a TutorialHud, with
 * later steps such as the lesson hints using parts made earlier. WireTutorialHud then adds the
 * click handlers for pause, resume, menu, retry and rating. The fire button is wired during the
 * build instead, to the driving controls on the canvas. The handlers hold handles rather than raw
 * pointers and do nothing when the handle gives null.
 */
#include "game/tutorial/TutorialHud.h"

#include <string>

#include "game/battle/BattleHud.h"
#include "game/battle/HudWidgets.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/IngameTankInfo.h"
#include "game/tutorial/LessonHints.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/vehicle/DrivingControls.h"

using namespace canvas;
using namespace hud;
using af::UiColor;
using af::UiVec2;

namespace {

constexpr UiVec2 BarSize{300, 30};
constexpr UiColor CaptionColor{0.86f, 0.88f, 0.80f, 0.9f};
// The message line stands out on sky and on ground alike.
constexpr UiColor MessageBackColor{0.03f, 0.04f, 0.03f, 0.6f};

// A key's name under its button.
void KeyCaption(af::Engine& engine, af::Object* canvas, const char* name, UiVec2 anchor, UiVec2 centre,
                const std::string& text) {
    Text(Centred(engine, canvas, name, anchor, centre, {220, 24}), text, 18, af::UiAlign::Center, CaptionColor);
}

// A copy of a battle health-bar template, made larger, with a name on it.
IngameTankInfo* Bar(af::Engine& engine, af::Object* canvas, const char* templateName, bool rightSide,
                    const char* name, float maxValue) {
    // The template's root object must carry an IngameTankInfo, which the lines below rely on; the
    // name and value labels are optional.
    af::Object* bar = engine.Instantiate(templateName, {}, af::Quat::Identity(), canvas);
    af::WidgetRect& rect = af::EnsureWidgetRect(*bar);
    const UiVec2 corner = rightSide ? TopRight : TopLeft;
    // The x offset changes sign on the right, so both bars sit 16 units inside their edge of the
    // screen.
    rect.SetFixed(corner, corner, {rightSide ? -16.0f : 16.0f, 16}, BarSize);
    auto* info = bar->GetComponent<IngameTankInfo>();
    if (info->playerName) {
        info->playerName->SetText(std::string("<b>") + name + "</b>");
        info->playerName->SetFontSize(18);
        info->playerName->GetObject().SetActive(true);
    }
    if (info->valueLabel) info->valueLabel->SetFontSize(18);
    // Maximum and value are equal, so the bar starts full: 1 of 1 for the player, 100 of 100 for
    // the enemy.
    info->MaxValue(maxValue);
    info->Value(maxValue);
    return info;
}

// Bottom left: every key a lesson needs.
void KeyLegend(af::Engine& engine, af::Object* canvas) {
    af::Object* legend = Pinned(engine, canvas, "KeyLegend", BottomLeft,
                                {TutorialHud::KeyLegendMargin, -TutorialHud::KeyLegendMargin},
                                {TutorialHud::KeyLegendWidth, TutorialHud::KeyLegendHeight});
    Image(legend, HudBackColor);
    af::Label* text = Text(Stretch(engine, legend, "Text", {12, 12, 10, 10}),
                           "<b>W A S D</b>  or arrows: drive\n"
                           "<b>Mouse</b>  or Q E, R F: aim, the gun follows\n"
                           "<b>Wheel</b>: zoom    <b>Right button</b>: sight\n"
                           "<b>Space</b>: fire    <b>H</b>: repair    <b>Esc</b>: pause",
                           17, af::UiAlign::TopLeft);
    text->markup = true;
    text->color = CaptionColor;
}

void BuildPauseScreen(af::Engine& engine, af::Object* canvas, TutorialHud& hud) {
    Popup pause = MakePopup(engine, canvas, "PauseScreen", "PAUSED", {820, 300});
    // The buttons come back in the order of this list and the indexes below depend on it, so
    // moving an entry means moving its index too.
    auto buttons = ButtonRow(engine, pause.panel,
                             {{"Resume", "Resume"}, {"TryAgain", "Try again"}, {"Menu", "Menu"}, {"RateUs", "Rate us"}});
    hud.resumeButton = buttons[0];
    hud.pauseTryAgainButton = buttons[1];
    hud.pauseMenuButton = buttons[2];
    hud.pauseRateUsButton = buttons[3];
    // The popup's root is kept, not its panel, so that switching it takes the whole screen with
    // it.
    hud.pauseScreen = pause.root;
}

void BuildWinScreen(af::Engine& engine, af::Object* canvas, TutorialHud& hud) {
    Popup win = MakePopup(engine, canvas, "WinScreen", "TRAINING COMPLETE", {760, 400});
    PopupLine(engine, win.panel, "Praise", "You can drive, shoot and repair.\nYour first battle is waiting.", 28, 90);
    // The order differs from the pause screen's: rating comes first here and there is no resume
    // button, so the indexes of the two screens must not be mixed up.
    auto buttons = ButtonRow(engine, win.panel, {{"RateUs", "Rate us"}, {"Menu", "Menu"}, {"TryAgain", "Try again"}});
    hud.winRateUsButton = buttons[0];
    hud.winMenuButton = buttons[1];
    hud.winTryAgainButton = buttons[2];
    hud.winScreen = win.root;
}

} // namespace

// The returned struct owns nothing: its pointers are good only as long as the widgets on the
// canvas exist.
TutorialHud BuildTutorialHud(af::Engine& engine) {
    TutorialHud hud;
    af::Object* canvas = engine.CreateObject("Canvas");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);  // the height is 720 units (fewer on a phone); wide phones get more width
    root->SetMinScale(MinScale);
    auto* controls = canvas->AddComponent<af::DrivingControls>();
    hud.canvas = canvas;

    // The bars' maxima: the player's shows the shares the lessons write into it (a repair kit
    // 0.8, the last lesson 0.3) as such; the enemy's shows its armour out of its 100.
    hud.left = Bar(engine, canvas, BattleTemplates::HealthBarPlayer, false, "YOU", 1);
    hud.right = Bar(engine, canvas, BattleTemplates::HealthBarRight, true, "ENEMY", 100);

    // These parts stack down from the top edge: the button from 12 to 76, its key caption from 78
    // to 102, and the message line from 112. A taller button needs the other two moved down.
    hud.pauseButton = Button(engine, canvas, "PauseButton", Top, {0, 12}, {64, 64}, "<b>II</b>", 30);
    KeyCaption(engine, canvas, "PauseKey", Top, {0, 90}, "Esc");

    af::Object* line = Pinned(engine, canvas, "PopupInfo", Top, {0, 112}, {900, 72});
    // Starts hidden and with an empty text, so no bare backdrop shows before the first lesson.
    line->SetActive(false);
    Image(line, MessageBackColor);
    auto* info = line->AddComponent<PopupInfo>();
    info->label = Text(line, "", 40);
    // A long text may shrink from size 40 down to 22 to stay inside the 900 by 72 line.
    info->label->bestFit = true;
    info->label->minFontSize = 22;
    info->show_time = TutorialShowTime;
    info->flash_time = TutorialFlashTime;
    hud.popupInfo = info;

    // Bottom right: the fire button in its reload ring; the repair button to its left.
    af::Object* ring = Centred(engine, canvas, "CooldownIndicator", BottomRight, {-124, -136}, {190, 190});
    hud.cooldownIndicator = Image(ring, AccentColor.WithAlpha(0.9f));
    hud.cooldownIndicator->fillMethod = af::FillMethod::Radial360;
    hud.cooldownIndicator->fillOrigin = af::FillOrigin::Top;
    // Shares the ring's anchor and centre. At 162 across inside the ring's 190, it leaves a rim of
    // 14 units on each side for the reload display, so the two must be moved and resized together.
    hud.fireButton = Button(engine, Centred(engine, canvas, "FireButton", BottomRight, {-124, -136}, {162, 162}),
                            "<b>FIRE</b>", 34, FireColor);
    hud.fireImage = hud.fireButton->GetObject().GetComponent<af::ImageView>();
    // The click handler outlives this function, so it captures a handle by value.
    af::Handle<af::DrivingControls> driving(controls);
    hud.fireButton->onClick.Add([driving] {
        if (af::DrivingControls* c = driving.Get()) c->PressFire();
    });
    KeyCaption(engine, canvas, "FireKey", BottomRight, {-124, -22}, "Space");

    // The button's right edge lies at -260 and the ring's left edge at -219, which leaves 41 units
    // between the two touch targets.
    hud.repairButton = Button(engine, Centred(engine, canvas, "RepairButton", BottomRight, {-316, -110}, {112, 112}),
                              "<b>+</b>", 56, RepairColor);
    // The count is a child of the button, so it moves and breathes with it. The manager writes 1
    // when the repair lesson starts and 0 once the repair is done.
    hud.repairAmountLabel = Text(Pinned(engine, &hud.repairButton->GetObject(), "Amount", TopRight, {-6, 4}, {48, 26}),
                                 "0", 22, af::UiAlign::TopRight);
    KeyCaption(engine, canvas, "RepairKey", BottomRight, {-316, -36}, "Repair (H)");

    KeyLegend(engine, canvas);
    BuildPauseScreen(engine, canvas, hud);
    BuildWinScreen(engine, canvas, hud);

    // Added after the widgets it points to: the fire button, the ring, the repair button and the
    // message line with its label.
    auto* hints = canvas->AddComponent<LessonHints>();
    // The ring is listed with the button so that both grow by the same factor and the rim keeps
    // its proportion.
    hints->fire = {&hud.fireButton->GetObject(), ring};
    hints->repair = {&hud.repairButton->GetObject()};
    hints->messageBack = line->GetComponent<af::ImageView>();
    hints->messageLabel = info->label;
    return hud;
}

// Call it once for each HUD: every call adds handlers, so after a second call one click would run
// its operation twice.
void WireTutorialHud(const TutorialHud& hud, TutorialManager& manager) {
    af::Handle<TutorialManager> self(&manager);
    // Skips a null button, so a HUD without one of them can still be wired. The handle and the
    // action are copied into the handler, which can then run long after this function has
    // returned.
    auto bind = [self](af::ButtonWidget* button, auto action) {
        if (!button) return;
        button->onClick.Add([self, action] {
            if (TutorialManager* t = self.Get()) action(*t);
        });
    };
    bind(hud.pauseButton, [](TutorialManager& t) { t.ShowPause(true); });
    bind(hud.resumeButton, [](TutorialManager& t) { t.ShowPause(false); });
    for (af::ButtonWidget* b : {hud.pauseMenuButton, hud.winMenuButton}) bind(b, [](TutorialManager& t) { t.Menu(); });
    for (af::ButtonWidget* b : {hud.pauseTryAgainButton, hud.winTryAgainButton})
        bind(b, [](TutorialManager& t) { t.TryAgain(); });
    for (af::ButtonWidget* b : {hud.pauseRateUsButton, hud.winRateUsButton}) bind(b, [](TutorialManager& t) { t.RateUS(); });
}
