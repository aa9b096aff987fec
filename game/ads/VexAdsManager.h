#pragma once
// The game's one gateway to advertising: keeps a rewarded video and an interstitial loading,
// shows them on request with the game muted and frozen, and tells the caller how it went. In a
// development build every request shows a placeholder and succeeds at once. Lives for the whole
// run (the first one stays; later copies remove themselves).
//
// Muting silences the engine's mixer (the AudioSystem service's global volume; a run without
// one has nothing to silence). When the advertisement ends, the level that was in force comes
// back; a level someone set while it showed is the newer choice and stays (a level set to
// exactly 0 meanwhile cannot be told from the gateway's own silence and is restored too).
#include <functional>
#include <string>

#include "platform/ads/AdsService.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/ui/HandlerList.h"

namespace af {
class ButtonWidget;
class Label;
class Object;
class Engine;
}

class VexAdsManager : public af::Component {
public:
    using Callback = std::function<void()>;

    bool isNeedBanner = false;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    std::string bannerAdUnitId;
    af::BannerPosition bannerPosition = af::BannerPosition::BottomCenter;
    bool isUsedAdsSdk = true;
    af::Object* adCanvasGO = nullptr;
    af::ButtonWidget* fakeAdevertButton = nullptr;
    af::Label* fakeAdevertText = nullptr;

    // Handler slots; each run empties them as described on the show operations.
    af::HandlerList<> rewardComplited;
    af::HandlerList<> rewardUnComplited;
    af::HandlerList<> rewardClicked;
    af::HandlerList<> interstitialCompleted;
    af::HandlerList<> interstitialClicked;

    // The run's gateway (the first one made stays), kept per engine.
    static inline const af::PerRun<VexAdsManager> instance{};
    static VexAdsManager* Instance(const af::Engine& engine);
    static bool IsAvailableRewarded(const af::Engine& engine);
    static bool IsAvailableInterstitial(const af::Engine& engine);
    bool IsAvailableRewardedAds() const;
    bool IsAvailableInterstitialAds() const;

    void ShowRewarded(Callback rewardCompleted, Callback rewardUnCompleted = {}, Callback clicked = {});
    void ShowInterstitial(Callback completed = {}, Callback clicked = {});
    void ShowBanner();
    void CreateBanner();
    void HideBanner();
    void ShowFakeAd(const std::string& message);
    void CloseFakeAd();
    void ClearRewardEvents();
    void ClearInterstitialEvents();
    void RequestRewardedAd();
    void RequestInterstitialAd();

    // Builds the manager's object with its placeholder overlay ("AdCanvas" with
    // "FakeMessageText" and "CloseButton") and the unit ids of the settings.
    static VexAdsManager* Create(af::Engine& engine, const std::string& rewardedUnit,
                                 const std::string& interstitialUnit, const std::string& bannerUnit);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    af::AdsService* Service() const;
    void InitializeSdk();
    void SetUpInterstitials();
    void SetUpRewarded();
    void MuteAndFreeze();
    void Restore();
    void ReloadLater(bool rewarded, float seconds);

    bool registered = false;
    bool frozen = false;
    float volumeBefore = 1;
    float timeScaleBefore = 1;
};
