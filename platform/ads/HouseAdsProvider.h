#pragma once
// Our own advertisements: a full-screen card for the game itself, shown for a few seconds of
// real time with a close button. A rewarded one pays only when watched to the end; an
// interstitial can be closed once its first seconds have passed. Loads are ready shortly after
// they are asked for. Registered as an engine system so its clocks run while the game is frozen.
#include <functional>
#include <string>
#include <vector>

#include "AdsService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

namespace af {

class HouseAdsProvider : public AdsProvider, public EngineSystem {
public:
    explicit HouseAdsProvider(Engine& engine);
    ~HouseAdsProvider() override;

    float loadDelay = 0.5f;        // real seconds from a load to ready
    float showDuration = 5.0f;     // real seconds an advertisement runs
    float closableAfter = 2.0f;    // real seconds before the close button works
    // False: every load comes back unfilled, so nothing is ever ready to show (a session that
    // only watches, such as a replay's).
    bool fills = true;

    void Load(AdsService& service, AdFormat format, const std::string& unit) override;
    void Show(AdsService& service, AdFormat format, const std::string& unit) override;

    void FrameStart(Engine& engine) override;

    // The card on screen, or null; its close button is named "CloseButton".
    Object* Card() const { return card.Get(); }
    void Close();

private:
    struct Pending {
        double at;
        std::function<void()> run;
    };
    void Finish(bool watchedToEnd);

    Engine& engine;
    std::vector<Pending> pending;
    Handle<Object> card;
    AdsService* showing = nullptr;
    AdFormat showingFormat = AdFormat::Interstitial;
    std::string showingUnit;
    double shownAt = 0;
};

} // namespace af
