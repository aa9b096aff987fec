/*
 * Builds the lucky-wheel screen as a tree of widgets and wires its parts together. The root
 * carries the UI handler and the script; under it sit the opener and the modal panel, whose window
 * holds the wheel, the pointer, the money labels and the two popups. The handler is made first and
 * collects pointers to widgets as they appear, and the script comes last, when the handler is
 * filled in. Order within the window matters, since later children lie above earlier ones.
 */
#include "game/rewards/RewardPanels.h"
#include "game/rewards/RewardSpinScript.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "game/rewards/RewardWidgets.h"
#include "game/rewards/SpinWheel.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WidgetRect.h"

namespace Vex::Plugins::RewardSpin {
namespace {

using namespace canvas;
using namespace Vex::Utils;

// The popup is centred 260 units left of the window's right edge and is 480 wide. In the 1100-unit
// window it covers x from 600 to 1080, clear of the wheel, which ends at 580.
af::Object* Popup(af::Engine& engine, af::Object* window, const char* name, af::UiColor color) {
    // Over the right-hand column, so the wheel stays in sight with its sector under the pointer.
    af::Object* popup = Centred(engine, window, name, {1, 0.5f}, {-260, 20}, {480, 360});
    Image(popup, color);
    popup->SetActive(false);
    return popup;
}

// Without a sound bank there is no source, and the caller's pointer is null.
af::AudioSource* Sound(af::Engine& engine, af::Object* o, std::string_view clip) {
    auto* bank = engine.Service<af::SoundBank>();
    if (!bank) return nullptr;
    auto* source = o->AddComponent<af::AudioSource>();
    source->clip = bank->Find(clip);
    return source;
}

} // namespace

RewardSpinScript* BuildRewardSpin(af::Engine& engine, af::Object* canvas, const SpinWheelData& data) {
    // One read-only copy is shared by the wheel and the script, so both index the same sectors,
    // and it does not depend on data living on.
    auto setup = std::make_shared<const SpinWheelSetup>(data.setup);
    const int n = static_cast<int>(setup->rewardsList.size());
    // The division is in whole degrees: 8 sectors get 45 each. An empty list gives 0 and avoids
    // dividing by zero.
    const float anglePerItem = n > 0 ? static_cast<float>(360 / n) : 0;
    std::vector<int> counts;
    for (const RewardItem& item : setup->rewardsList) counts.push_back(item.count);
    PutWheelPicture(engine, counts, anglePerItem);
    PutPointerPicture(engine);

    af::Object* root = Stretch(engine, canvas, "RewardSpin");
    auto* ui = root->AddComponent<RewardSpinUIHandler>();
    ui->formatTitle = data.formatTitle;

    // The opener; shown once an advertisement is ready (its click handler comes with Init).
    ui->spinWheelBtn.push_back(AddButton(engine, root, "InitSpin", "LUCKY WHEEL", {0, 0}, {130, 160}, {240, 64}, {},
                                         {0.55f, 0.22f, 0.12f, 1}));

    af::Object* panel = AddModalPanel(engine, root, "RewardSpinPanel", 20);
    af::Object* window = Centred(engine, panel, "Window", Center, {}, {1100, 660});
    Image(window, PopupColor);
    AddLabel(Centred(engine, window, "Title", {0.5f, 0}, {0, 48}, {900, 60}), "LUCKY WHEEL", 48, af::UiAlign::Center,
             AccentColor);

    af::Object* wheelObject = Centred(engine, window, "Wheel", {0, 0.5f}, {320, 30}, {520, 520});
    auto* picture = wheelObject->AddComponent<af::ImageView>();
    picture->sprite = WheelPicture;
    auto* wheel = wheelObject->AddComponent<SpinWheel>();
    wheel->setup = setup;
    wheel->transform = picture;
    wheel->useRandom = data.useRandom;
    wheel->animationCurve = data.animationCurve;
    wheel->animationCurves = data.animationCurves;
    wheel->animationCurveSound = data.animationCurveSound;
    wheel->soundWheel = Sound(engine, wheelObject, af::SoundBank::ButtonClick);
    for (int i = 0; i < n; ++i) {
        // The sector labels all start at the wheel's centre; their rectangles go to the wheel in
        // sector order, so sectorLabels[i] belongs to rewardsList[i].
        af::Object* label = Centred(engine, wheelObject, "Sector" + std::to_string(i), Center, {}, {120, 44});
        // This picks odd sectors with a count other than 0, which get dark text: sector 3 with 50
        // is dark, sector 3 with 0 is not.
        const bool light = counts[static_cast<size_t>(i)] != 0 && (i % 4 == 1 || i % 4 == 3);
        AddLabel(label, std::to_string(counts[static_cast<size_t>(i)]), 34, af::UiAlign::Center,
                 light ? af::UiColor{0.12f, 0.1f, 0.06f, 1} : WarmTextColor);
        wheel->sectorLabels.push_back(&af::EnsureWidgetRect(*label));
    }
    // The wheel's centre is at y = 30 and its half height is 260, so the pointer's centre lies 6
    // units above the top edge.
    af::Object* pointer = Centred(engine, window, "Pointer", {0, 0.5f}, {320, 30 - 260 - 6}, {64, 64});
    Image(pointer, {0.95f, 0.95f, 0.95f, 1})->sprite = PointerPicture;

    AddLabel(Centred(engine, window, "MoneyCaption", {1, 0.5f}, {-250, -150}, {420, 40}), "DAILY REWARDS EARNED", 24);
    ui->moneyText = AddLabel(Centred(engine, window, "moneyText", {1, 0.5f}, {-250, -100}, {420, 60}), "0", 48,
                             af::UiAlign::Center, AccentColor);
    ui->spinBtn = AddButton(engine, window, "OnClickSpin", "WATCH & SPIN", {1, 0.5f}, {-250, 60}, {360, 96}, {},
                            {0.72f, 0.16f, 0.12f, 1});
    AddLabel(Centred(engine, window, "SpinHint", {1, 0.5f}, {-250, 140}, {420, 60}), "Watch a video to spin the wheel", 22);

    ui->popupWin = Popup(engine, window, "popupWin", {0.16f, 0.24f, 0.12f, 1});
    ui->textTitle = AddLabel(Centred(engine, ui->popupWin, "textTitle", Center, {0, -80}, {440, 60}), "", 34);
    ui->textCount = AddLabel(Centred(engine, ui->popupWin, "textCount", Center, {0, 30}, {440, 120}), "", 96,
                             af::UiAlign::Center, AccentColor);
    ui->popupLose = Popup(engine, window, "popupLose", {0.22f, 0.12f, 0.10f, 1});
    AddLabel(Centred(engine, ui->popupLose, "LoseText", Center, {0, -30}, {440, 70}), "NO LUCK THIS TIME", 38);
    AddLabel(Centred(engine, ui->popupLose, "LoseHint", Center, {0, 50}, {440, 40}), "Watch another video to spin again", 22);
    ui->soundCoins = Sound(engine, ui->popupWin, af::SoundBank::Coins);

    // Last, so it stays above the popups: it dismisses a popup first, then the panel.
    AddButton(engine, window, "OnCloseClick", "X", {1, 0}, {-40, 40}, {64, 64}, [ui] { ui->OnCloseClick(); },
              CloseColor);
    ui->panel = panel;
    // The opener hangs under root and not under the panel, so hiding the panel leaves it in place.
    panel->SetActive(false);

    auto* script = root->AddComponent<RewardSpinScript>();
    script->rewardSpinUIHandler = ui;
    script->spinWheelSetup = setup;
    script->delayCheck = data.delayCheck;
    return script;
}

} // namespace Vex::Plugins::RewardSpin
