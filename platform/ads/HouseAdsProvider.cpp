/*
 * Draws a full-screen card as the advertisement and times it by the engine's real-time clock. Load
 * queues an answer that FrameStart delivers once its time has come; Show builds the card, and
 * FrameStart then updates the countdown. A card ends through Finish, reached from Close on a
 * button press or from FrameStart when the time is up, and Finish reports the result to the
 * service.
 */
#include "HouseAdsProvider.h"

#include <cmath>

#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace af {

HouseAdsProvider::HouseAdsProvider(Engine& e) : engine(e) { engine.AddSystem(this); }

HouseAdsProvider::~HouseAdsProvider() {
    engine.RemoveSystem(this);
    if (card) engine.Destroy(card.Get());
}

void HouseAdsProvider::Load(AdsService& service, AdFormat format, const std::string& unit) {
    if (!fills) {
        pending.push_back({engine.time.realtimeSinceStartup + loadDelay, [&service, format, unit] {
                               service.ReportLoadFailed(format, unit, static_cast<int>(AdsService::Error::NotReady));
                           }});
        return;
    }
    pending.push_back({engine.time.realtimeSinceStartup + loadDelay,
                       [&service, format, unit] { service.ReportLoaded(format, unit); }});
}

void HouseAdsProvider::Show(AdsService& service, AdFormat format, const std::string& unit) {
    // One card at a time: the showing fields describe a single ad, so a second request is refused
    // instead of overwriting them.
    if (card) {
        service.ReportDisplayFailed(format, unit, static_cast<int>(AdsService::Error::ProviderFailed));
        return;
    }
    showing = &service;
    showingFormat = format;
    showingUnit = unit;
    shownAt = engine.time.realtimeSinceStartup;

    Object* root = engine.CreateObject("HouseAd");
    engine.KeepAcrossLoads(root);
    auto* canvas = root->AddComponent<UiRoot>();
    canvas->sortOrder = 1000;  // above every screen of the game
    auto* backdrop = root->AddComponent<ImageView>();
    backdrop->color = {0.08f, 0.1f, 0.08f, 0.97f};
    EnsureWidgetRect(*root).SetStretch();

    auto addLabel = [&](const char* name, std::string text, float y, float size) {
        Object* o = engine.CreateObject(name, root);
        auto* l = o->AddComponent<Label>(std::move(text));
        l->SetFontSize(size);
        l->align = UiAlign::Center;
        // The box is 2.5 times the font size in height: size 72 gives 180.
        EnsureWidgetRect(*o).SetFixed({0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {1000, size * 2.5f});
        return l;
    };
    addLabel("Title", "<b>ARMORFALL</b>", -160, 72);
    addLabel("Message", "Heavy tanks have reached the garage. Upgrade your armour and return to the front!", 0, 30);
    addLabel("Countdown", "", 150, 24);

    Object* close = engine.CreateObject("CloseButton", root);
    close->AddComponent<ImageView>()->color = {0.8f, 0.15f, 0.1f, 1};
    auto* button = close->AddComponent<ButtonWidget>();
    EnsureWidgetRect(*close).SetFixed({1, 0}, {1, 0}, {-24, 24}, {72, 72});
    Object* cross = engine.CreateObject("Cross", close);
    auto* x = cross->AddComponent<Label>("<b>X</b>");
    x->align = UiAlign::Center;
    x->SetFontSize(40);
    EnsureWidgetRect(*cross).SetStretch();
    button->onClick.Add([this] { Close(); });
    card.Reset(root);

    service.ReportDisplayed(format, unit);
}

void HouseAdsProvider::Close() {
    if (!card) return;
    // With the default times, a press at 1 second does nothing, one at 3 seconds closes the card
    // without a reward, and one at 5 seconds or later counts as watched.
    if (engine.time.realtimeSinceStartup - shownAt < closableAfter) return;
    Finish(engine.time.realtimeSinceStartup - shownAt >= showDuration);
}

void HouseAdsProvider::Finish(bool watchedToEnd) {
    // Copied out, and the card and showing cleared, before any report: a handler may call Show
    // again at once, which needs card empty and overwrites these fields.
    AdsService* service = showing;
    AdFormat format = showingFormat;
    std::string unit = showingUnit;
    if (card) engine.Destroy(card.Get());
    card.Reset();
    showing = nullptr;
    if (!service) return;
    // The reward goes out before the hidden notification, so handlers of hidden can already count
    // on it.
    if (format == AdFormat::Rewarded && watchedToEnd) service->ReportReward(unit, "gold", 1);
    service->ReportHidden(format, unit);
}

void HouseAdsProvider::FrameStart(Engine&) {
    const double now = engine.time.realtimeSinceStartup;
    // Run what is due; a handler may queue more, which waits for its own time.
    auto due = std::move(pending);
    pending.clear();
    // Walking the moved-out vector keeps the loop valid when a handler calls Load, which appends
    // to pending.
    for (auto& p : due) {
        if (p.at <= now)
            p.run();
        else
            pending.push_back(std::move(p));
    }
    if (!card) return;
    double elapsed = now - shownAt;
    if (elapsed >= showDuration) {
        Finish(true);
        return;
    }
    if (Object* countdown = card->FindChild("Countdown")) {
        // Rounding up means 4.2 seconds left reads 5, and the last second reads 1, not 0.
        int left = static_cast<int>(std::ceil(showDuration - elapsed));
        countdown->GetComponent<Label>()->SetText(
            (showingFormat == AdFormat::Rewarded ? "Reward in " : "Closes in ") + std::to_string(left));
    }
}

} // namespace af
