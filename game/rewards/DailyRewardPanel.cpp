/*
 * Builds the daily reward's widgets and hands them to the two components that run them. The root
 * object carries the UI handler, the sound and the script, and is left active, while the modal
 * panel below it starts hidden. Buttons call the handler, the handler is given the stars and
 * labels to fill, and the script gets the reward table and the handler it opens when a reward is
 * due.
 */
#include "game/rewards/DailyRewardScript.h"
#include "game/rewards/DailyRewardText.h"
#include "game/rewards/DailyRewardUIHandler.h"
#include "game/rewards/RewardPanels.h"
#include "game/rewards/RewardWidgets.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace Vex::Plugins::DailyReward {
namespace {

using namespace canvas;
using namespace Vex::Utils;

// A label that starts empty and is filled by its DailyRewardText, which picks the value by type
// and is set to run periodically, so that times and amounts stay current without a call from the
// panel.
DailyRewardText* InfoLabel(af::Engine& engine, af::Object* parent, const std::string& name, af::UiVec2 anchor,
                           af::UiVec2 offset, af::UiVec2 size, DailyRewardText::InfoType type, float fontSize) {
    af::Object* o = Centred(engine, parent, name, anchor, offset, size);
    AddLabel(o, "", fontSize, af::UiAlign::Left);
    auto* text = o->AddComponent<DailyRewardText>();
    text->currentType = type;
    text->Run = RunOnState::RunType::Periodically;
    text->RunFrequency = 1;
    return text;
}

#ifdef ARMORFALL_DEVELOPMENT_BUILD
// Development builds only: the controls that move the day and clear the store.
af::Object* BuildDebugPanel(af::Engine& engine, af::Object* canvas, DailyRewardUIHandler* ui) {
    af::Object* debug = Centred(engine, canvas, "DailyRewardDebug", {1, 0}, {-190, 250}, {360, 480});
    Image(debug, {0.2f, 0.05f, 0.05f, 0.85f});
    auto* list = Column(debug, 6, af::UiAlign::TopLeft);
    list->padding = {10, 10, 10, 10};
    list->controlChildWidth = true;
    list->controlChildHeight = true;
    // Pairs each object name, also used as the caption, with a handler method, so one loop can
    // build all the buttons.
    const std::pair<const char*, void (DailyRewardUIHandler::*)()> buttons[] = {
        {"OnClearPrefs", &DailyRewardUIHandler::OnClearPrefs},
        {"OnResetClick", &DailyRewardUIHandler::OnResetClick},
        {"OnAddDayClick", &DailyRewardUIHandler::OnAddDayClick},
        {"OnAddHourClick", &DailyRewardUIHandler::OnAddHourClick},
    };
    for (auto [name, action] : buttons)
        AddButton(engine, debug, name, name, Center, {}, {340, 40}, [ui, action] { (ui->*action)(); },
                  CloseColor);
    using T = DailyRewardText::InfoType;
    for (T type : {T::Now, T::lastDailyReward, T::nextDailyReward, T::rewardDaysCount, T::Money})
        InfoLabel(engine, debug, "DebugInfo", Center, {}, {340, 30}, type, 18);
    // Stays hidden until the script's first frame turns it on, which needs both a development
    // build and showDebugPanel.
    debug->SetActive(false);
    return debug;
}
#endif

} // namespace

DailyRewardScript* BuildDailyRewardPanel(af::Engine& engine, af::Object* canvas, const DailyRewardTable& table) {
    // The star images below refer to this picture by name.
    PutStarPicture(engine);
    af::Object* root = Stretch(engine, canvas, "DailyReward");
    auto* ui = root->AddComponent<DailyRewardUIHandler>();

    // The opener, with the time left to the next reward under it.
    AddButton(engine, root, "OnClaimClick", "DAILY REWARD", {0, 0}, {130, 50}, {240, 64}, [ui] { ui->OnClaimClick(); });
    // A child of the root rather than of the panel, so it shows while the panel is closed. The
    // button above spans 18 to 82 from the top, and this label starts at 86.
    InfoLabel(engine, root, "TimeToRewardText", {0, 0}, {130, 100}, {240, 28}, DailyRewardText::InfoType::TimeToReward, 18);

    af::Object* panel = AddModalPanel(engine, root, "DailyRewardPanel", 30);
    // The parts are placed by their centres and must not overlap in the 600 high window: title 25
    // to 95, stars 125 to 275, subtitle 305 to 355, count 365 to 435, claim button 490 to 570.
    af::Object* window = Centred(engine, panel, "Window", Center, {}, {1000, 600});
    Image(window, PopupColor);
    AddLabel(Centred(engine, window, "Title", {0.5f, 0}, {0, 60}, {900, 70}), "DAILY REWARD", 52, af::UiAlign::Center, AccentColor);

    af::Object* row = Centred(engine, window, "Stars", {0.5f, 0}, {0, 200}, {940, 150});
    // Seven cells of 124 with six gaps of 12 make 940, exactly the row's width. Changing one of
    // these numbers means changing the others.
    CellGrid(row, {124, 150}, 12, 7);
    for (int day = 1; day <= DailyRewardTable::Days; ++day) {
        af::Object* holder = engine.CreateObject("Day" + std::to_string(day), row);
        Image(holder, {0.2f, 0.25f, 0.17f, 1});
        af::Object* star = Centred(engine, holder, "Star", {0.5f, 0}, {0, 56}, {92, 92});
        auto* image = Image(star, AccentColor);
        image->sprite = StarPicture;
        image->preserveAspect = true;
        // Pushed in day order, so the star of day n is at index n - 1.
        ui->stars.push_back(image);
        AddLabel(Centred(engine, holder, "DayText", {0.5f, 1}, {0, -22}, {120, 34}), "DAY " + std::to_string(day), 22);
    }

    ui->SubTitle = AddLabel(Centred(engine, window, "SubTitle", {0.5f, 0}, {0, 330}, {920, 50}), "", 30);
    ui->DailyCount = AddLabel(Centred(engine, window, "DailyCount", {0.5f, 0}, {0, 400}, {600, 70}), "", 64,
                              af::UiAlign::Center, AccentColor);
    // Closing is the claim.
    AddButton(engine, window, "OnCloseClick", "CLAIM", {0.5f, 1}, {0, -70}, {320, 80}, [ui] { ui->OnCloseClick(); });
    InfoLabel(engine, window, "MoneyText", {0, 1}, {150, -40}, {260, 30}, DailyRewardText::InfoType::Money, 20);

    // Without a sound bank no audio source is made and the handler's audioSource is left as it
    // was.
    if (auto* bank = engine.Service<af::SoundBank>()) {
        auto* sound = root->AddComponent<af::AudioSource>();
        sound->clip = bank->Find(af::SoundBank::Coins);
        ui->audioSource = sound;
    }
    ui->panel = panel;
    panel->SetActive(false);

    // On the root, not on the hidden panel, because the script is what opens that panel.
    auto* script = root->AddComponent<DailyRewardScript>();
    // Replaces the script's built-in week with the table's amounts.
    script->dailyRewardWeek = table.dailyRewardWeek;
    script->dailyRewardUIHandler = ui;
#ifdef ARMORFALL_DEVELOPMENT_BUILD
    // Parented to the panel, so the debug controls can be seen only while the panel is open.
    ui->debugPanel = BuildDebugPanel(engine, panel, ui);
    script->showDebugPanel = true;
#endif
    return script;
}

} // namespace Vex::Plugins::DailyReward
