/*
 * Builds a plain menu screen in code and registers it as a scene, whose builder runs when the
 * engine loads it. The two callbacks handed in at registration are kept with the scene and copied
 * onto the buttons at each build.
 */
#include "game/app/window/StandInMenu.h"

#include "game/data/GameDataContainer.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"

namespace app {
namespace {

constexpr af::UiVec2 Center{0.5f, 0.5f};

af::Object* Place(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 offset, af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(Center, Center, offset, size);
    return o;
}

af::Label* Text(af::Object* o, const std::string& text, float size) {
    auto* label = o->AddComponent<af::Label>(text);
    label->markup = true;
    label->SetFontSize(size);
    return label;
}

void Build(af::Engine& engine, const StandInMenuActions& actions) {
    engine.CreateObject("Main Camera")->AddComponent<af::CameraView>();
    af::Object* canvas = engine.CreateObject("MenuCanvas");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->SetMatch(1);
    canvas->AddComponent<af::ImageView>()->color = {0.06f, 0.08f, 0.06f, 0.92f};

    Text(Place(engine, canvas, "Title", {0, -170}, {900, 90}), "<b>ARMORFALL</b>", 72)->color = {0.93f, 0.74f, 0.22f, 1};
    // Stays empty when there is no data container or current player; the cast below drops any
    // fraction of the gold.
    std::string gold;
    if (GameDataContainer* container = GameDataContainer::Instance(engine))
        if (PlayerData* record = container->CurrentPlayerData())
            gold = "Gold: " + std::to_string(static_cast<long long>(record->gold));
    Text(Place(engine, canvas, "Gold", {0, -90}, {600, 40}), gold, 28);

    auto button = [&](const char* name, float y, const char* caption, std::function<void()> run) {
        af::Object* o = Place(engine, canvas, name, {0, y}, {320, 72});
        o->AddComponent<af::ImageView>()->color = {0.32f, 0.38f, 0.24f, 0.95f};
        auto* b = o->AddComponent<af::ButtonWidget>();
        af::Object* text = engine.CreateObject("Text", o);
        af::EnsureWidgetRect(*text).SetStretch({});
        Text(text, caption, 30);
        // An empty callback is not added, since calling an empty std::function throws; the button
        // is then drawn but does nothing.
        if (run) b->onClick.Add(std::move(run));
    };
    button("Battle", 10, "<b>Battle</b>", actions.play);
    button("Quit", 100, "Quit", actions.quit);
    Text(Place(engine, canvas, "Hint", {0, 200}, {900, 36}), "Enter: another battle    Esc: quit", 22)->color =
        {0.7f, 0.72f, 0.66f, 1};
}

} // namespace

bool RegisterStandInMenu(af::Engine& engine, StandInMenuActions actions) {
    // The game's own menu has to be registered before this call to take precedence.
    if (engine.HasScene("Menu")) return false;
    // The lambda owns the actions and Build takes them by const reference, so they are still there
    // when the scene is loaded again.
    engine.RegisterScene("Menu", [actions = std::move(actions)](af::Engine& e) { Build(e, actions); });
    return true;
}

} // namespace app
