/*
 * Builds a dimmed full-screen card with three buttons from engine objects and stores in Prefs
 * whether the question is settled. Show creates the tree and keeps its root in card, which also
 * tells that a prompt is up; every button runs one answer method, and each of those ends in Hide.
 * Later stores nothing, so the next normal Show asks again.
 */
#include "RateUsPrompt.h"

#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace af {

RateUsPrompt::RateUsPrompt(Engine& e) : engine(e) {}

// The buttons' callbacks hold a plain this and the card is kept across loads, so it has to go
// together with the prompt.
RateUsPrompt::~RateUsPrompt() {
    if (card) engine.Destroy(card.Get());
}


std::string RateUsPrompt::StoreAddress() { return std::string("market://details?id=") + App::Identifier; }

// Without a Prefs service the question counts as unanswered.
bool RateUsPrompt::Answered() const {
    const Prefs* prefs = engine.Service<Prefs>();
    return prefs && prefs->GetInt(AnsweredKey, 0) == 1;
}

void RateUsPrompt::MarkAnswered() {
    if (Prefs* prefs = engine.Service<Prefs>()) prefs->SetInt(AnsweredKey, 1);
}

void RateUsPrompt::Show(bool forced) {
    // This comes before the forced test, so even a forced request neither stacks a second card nor
    // breaks the silence, and timesShown stays as it is.
    if (card || silenced) return;
    if (!forced && Answered()) return;
    ++timesShown;
    Log::Info("rate-us prompt shown");

    Object* root = engine.CreateObject("RateUs");
    engine.KeepAcrossLoads(root);
    auto* canvas = root->AddComponent<UiRoot>();
    canvas->sortOrder = 900;
    root->AddComponent<ImageView>()->color = {0, 0, 0, 0.6f};
    EnsureWidgetRect(*root).SetStretch();

    Object* panel = engine.CreateObject("Panel", root);
    panel->AddComponent<ImageView>()->color = {0.2f, 0.22f, 0.18f, 1};
    EnsureWidgetRect(*panel).SetFixed({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 340});

    Object* text = engine.CreateObject("Question", panel);
    auto* label = text->AddComponent<Label>("<b>Enjoying Armorfall?</b>\nTell other commanders what you think: rate us in the store!");
    label->align = UiAlign::Center;
    label->SetFontSize(28);
    EnsureWidgetRect(*text).SetFixed({0.5f, 0}, {0.5f, 0}, {0, 30}, {580, 160});

    auto addButton = [&](const char* name, const char* caption, float x, void (RateUsPrompt::*answer)()) {
        Object* o = engine.CreateObject(name, panel);
        o->AddComponent<ImageView>()->color = {0.45f, 0.5f, 0.3f, 1};
        auto* b = o->AddComponent<ButtonWidget>();
        EnsureWidgetRect(*o).SetFixed({0.5f, 1}, {0.5f, 1}, {x, -30}, {180, 64});
        Object* c = engine.CreateObject("Caption", o);
        auto* l = c->AddComponent<Label>(caption);
        l->align = UiAlign::Center;
        EnsureWidgetRect(*c).SetStretch();
        // Captured by value, because answer is a parameter that is gone by the time of a click.
        b->onClick.Add([this, answer] { (this->*answer)(); });
    };
    addButton("RateButton", "Rate now", -200, &RateUsPrompt::RateNow);
    addButton("LaterButton", "Later", 0, &RateUsPrompt::Later);
    addButton("NeverButton", "Never", 200, &RateUsPrompt::Never);
    card.Reset(root);
}

void RateUsPrompt::Hide() {
    if (card) engine.Destroy(card.Get());
    card.Reset();
}

void RateUsPrompt::RateNow() {
    // Stored before the store opens, so the answer does not depend on the player coming back.
    MarkAnswered();
    engine.app.OpenURL(StoreAddress());
    Hide();
}

void RateUsPrompt::Later() { Hide(); }

void RateUsPrompt::Never() {
    MarkAnswered();
    Hide();
}

} // namespace af
