/*
 * Drives rewarded and interstitial advertisements through the engine's AdsService, with a banner
 * and, for development builds, a placeholder overlay. When the SDK is in use, startup attaches
 * handlers to the service's events and requests the first load of both formats; later loads are
 * requested from those events. A show request stores the caller's callbacks in handler lists,
 * freezes the game and calls the service, whose later events run the callbacks, empty the lists
 * and undo the freeze. Both formats share one frozen flag and one saved volume and time scale.
 */
#include "VexAdsManager.h"

#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

VexAdsManager* VexAdsManager::Instance(const af::Engine& engine) { return instance(engine); }

bool VexAdsManager::IsAvailableRewarded(const af::Engine& engine) {
    const VexAdsManager* ads = instance(engine);
    return ads && ads->IsAvailableRewardedAds();
}

bool VexAdsManager::IsAvailableInterstitial(const af::Engine& engine) {
    const VexAdsManager* ads = instance(engine);
    return ads && ads->IsAvailableInterstitialAds();
}

af::AdsService* VexAdsManager::Service() const { return GetEngine().Service<af::AdsService>(); }

bool VexAdsManager::IsAvailableRewardedAds() const {
    af::AdsService* s = Service();
    return s && s->IsReady(af::AdFormat::Rewarded, rewardedAdUnitId);
}

bool VexAdsManager::IsAvailableInterstitialAds() const {
    af::AdsService* s = Service();
    return s && s->IsReady(af::AdFormat::Interstitial, interstitialAdUnitId);
}

void VexAdsManager::OnCreate() {
    // A later copy destroys its own object and leaves before registering, so its registered flag
    // stays false and OnDestroyed does not touch the first manager's entry.
    if (VexAdsManager* first = instance(GetEngine()); first && first != this) {
        GetEngine().Destroy(&GetObject());
        return;
    }
    instance.Set(GetEngine(), this);
    registered = true;
    GetEngine().KeepAcrossLoads(&GetObject());
    // Taps reach widgets through a canvas; our own overlay does not count.
    bool sceneHasCanvas = false;
    for (af::UiRoot* root : GetEngine().FindAll<af::UiRoot>())
        if (!root->GetObject().IsChildOf(&GetObject())) sceneHasCanvas = true;
    if (!sceneHasCanvas) af::Log::Error("It seems that the scene doesn't have EventSystem.");

    adCanvasGO = GetObject().FindChild("AdCanvas");
    if (adCanvasGO) {
        // The label and the button may each be missing; their pointers then stay null, and the
        // code that uses them checks for that.
        if (af::Object* text = adCanvasGO->FindChild("FakeMessageText")) fakeAdevertText = text->GetComponent<af::Label>();
        if (af::Object* close = adCanvasGO->FindChild("CloseButton")) fakeAdevertButton = close->GetComponent<af::ButtonWidget>();
        if (fakeAdevertButton) fakeAdevertButton->onClick.Add([this] { CloseFakeAd(); });
        adCanvasGO->SetActive(false);
    }
}

void VexAdsManager::OnDestroyed() {
    if (registered) instance.Clear(GetEngine(), this);
}

// By the first frame Create has filled in the unit ids, which are not yet set while OnCreate runs,
// so loading starts here and not there.
void VexAdsManager::OnFirstFrame() {
    if (isUsedAdsSdk) InitializeSdk();
}

void VexAdsManager::InitializeSdk() {
    af::AdsService* s = Service();
    if (!s) {
        af::Log::Warning("ads: no advertising service in this run");
        return;
    }
    // The handler goes in before Initialize, so a service that finishes at once still finds it.
    s->initializedEvent.Add([this] {
        SetUpInterstitials();
        SetUpRewarded();
    });
    // The key was handed to the service from the settings by whoever created it.
    s->Initialize();
}

// Runs from the service's own initialized event, which is why Service() is used here without a
// null check.
void VexAdsManager::SetUpInterstitials() {
    af::AdEvents& e = Service()->Events(af::AdFormat::Interstitial);
    // A failed load asks again after 2 seconds, and a failure of that load comes back here, so the
    // retries go on until one succeeds.
    e.loadFailed.Add([this](const std::string&, int) { ReloadLater(false, 2); });
    e.displayFailed.Add([this](const std::string&, int) {
        Restore();
        ReloadLater(false, 2);
    });
    e.hidden.Add([this](const std::string&) {
        interstitialCompleted.Invoke();
        ClearInterstitialEvents();
        Restore();
        ReloadLater(false, 2);
    });
    e.clicked.Add([this](const std::string&) {
        interstitialClicked.Invoke();
        ReloadLater(false, 2);
    });
    RequestInterstitialAd();
}

void VexAdsManager::SetUpRewarded() {
    af::AdEvents& e = Service()->Events(af::AdFormat::Rewarded);
    e.loadFailed.Add([this](const std::string&, int) { ReloadLater(true, 2); });
    e.displayed.Add([this](const std::string&) { ReloadLater(true, 2); });
    e.displayFailed.Add([this](const std::string&, int) {
        Restore();
        ReloadLater(true, 2);
    });
    // Emptying the lists here settles the outcome: when hidden follows the reward,
    // rewardUnComplited has no handlers left, so the caller hears of success only. The Restore of
    // that second event does nothing either, as frozen is already false.
    e.receivedReward.Add([this](const std::string&, const std::string&, int) {
        rewardComplited.Invoke();
        ClearRewardEvents();
        Restore();
        ReloadLater(true, 2);
    });
    e.hidden.Add([this](const std::string&) {
        rewardUnComplited.Invoke();
        ClearRewardEvents();
        Restore();
        ReloadLater(true, 2);
    });
    e.clicked.Add([this](const std::string&) {
        rewardClicked.Invoke();
        ReloadLater(true, 2);
    });
    RequestRewardedAd();
}

// Callbacks of an earlier request are dropped first, so the events that follow answer only the
// latest one.
void VexAdsManager::ShowRewarded(Callback completed, Callback unCompleted, Callback clicked) {
    ClearRewardEvents();
    rewardComplited.Add(std::move(completed));
    rewardUnComplited.Add(std::move(unCompleted));
    rewardClicked.Add(std::move(clicked));
    if (GetEngine().app.isDevelopmentBuild) {
        // The outcome is reported before the overlay opens, so closing the overlay has nothing
        // left to report, and the game is neither muted nor frozen.
        rewardComplited.Invoke();
        ClearRewardEvents();
        ShowFakeAd("Rewarded Video Ads");
        return;
    }
    if (IsAvailableRewardedAds()) {
        MuteAndFreeze();
        Service()->Show(af::AdFormat::Rewarded, rewardedAdUnitId);
        return;
    }
    // Nothing is ready: the caller hears so at once instead of waiting, and a fresh load is asked
    // for 3 seconds later.
    rewardUnComplited.Invoke();
    ClearRewardEvents();
    ReloadLater(true, 3);
}

void VexAdsManager::ShowInterstitial(Callback completed, Callback clicked) {
    ClearInterstitialEvents();
    interstitialCompleted.Add(std::move(completed));
    interstitialClicked.Add(std::move(clicked));
    if (GetEngine().app.isDevelopmentBuild) {
        interstitialCompleted.Invoke();
        ClearInterstitialEvents();
        ShowFakeAd("Interstitial Ads");
        return;
    }
    if (IsAvailableInterstitialAds()) {
        MuteAndFreeze();
        Service()->Show(af::AdFormat::Interstitial, interstitialAdUnitId);
        return;
    }
    ClearInterstitialEvents();
    ReloadLater(false, 3);
}

void VexAdsManager::MuteAndFreeze() {
    // Remember what was in force, so closing an advertisement over a frozen result screen
    // does not set the battle running again.
    af::AudioSystem* audio = GetEngine().Service<af::AudioSystem>();
    // Only the first call saves the values. With volume 0.6 and time scale 1 it keeps 0.6 and 1; a
    // second call before Restore would otherwise save 0 and 0, and the game would stay silent and
    // stopped.
    if (!frozen) {
        volumeBefore = audio ? audio->Volume() : 1;
        timeScaleBefore = GetEngine().time.timeScale;
        frozen = true;
    }
    if (audio) audio->SetVolume(0);
    GetEngine().time.timeScale = 0;
}

void VexAdsManager::Restore() {
    // Several events may end one showing, so calls after the first return here and cannot
    // overwrite a time scale set since.
    if (!frozen) return;
    frozen = false;
    // Only our own silence is undone: a level set while the advertisement showed stays.
    if (af::AudioSystem* audio = GetEngine().Service<af::AudioSystem>(); audio && audio->Volume() == 0)
        audio->SetVolume(volumeBefore);
    GetEngine().time.timeScale = timeScaleBefore;
}

void VexAdsManager::ReloadLater(bool rewarded, float seconds) {
    // Real time: the game is often frozen (a result screen) when an advertisement ends.
    auto reload = [](VexAdsManager* self, bool r, float s) -> af::Routine {
        co_await af::WaitRealtime(s);
        if (r)
            self->RequestRewardedAd();
        else
            self->RequestInterstitialAd();
    };
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame; captures would be gone with the lambda when this method returns, before
    // the wait ends.
    StartRoutine(reload(this, rewarded, seconds));
}

void VexAdsManager::RequestRewardedAd() {
    if (af::AdsService* s = Service()) s->Load(af::AdFormat::Rewarded, rewardedAdUnitId);
}

void VexAdsManager::RequestInterstitialAd() {
    if (af::AdsService* s = Service()) s->Load(af::AdFormat::Interstitial, interstitialAdUnitId);
}

void VexAdsManager::ShowBanner() {
    if (isNeedBanner) CallAfter(1.0f, [this] { CreateBanner(); });
}

void VexAdsManager::CreateBanner() {
    af::AdsService* s = Service();
    if (!s) return;
    s->CreateBanner(bannerAdUnitId, bannerPosition);
    s->ShowBanner(bannerAdUnitId);
}

void VexAdsManager::HideBanner() {
    // Hiding destroys the banner, so showing it again goes through CreateBanner.
    if (af::AdsService* s = Service()) s->DestroyBanner(bannerAdUnitId);
}

void VexAdsManager::ShowFakeAd(const std::string& message) {
    if (!adCanvasGO) return;
    adCanvasGO->SetActive(true);
    if (fakeAdevertText) fakeAdevertText->SetText(message);
}

void VexAdsManager::CloseFakeAd() {
    if (adCanvasGO) adCanvasGO->SetActive(false);
}

void VexAdsManager::ClearRewardEvents() {
    rewardComplited.Clear();
    rewardUnComplited.Clear();
    rewardClicked.Clear();
}

void VexAdsManager::ClearInterstitialEvents() {
    interstitialCompleted.Clear();
    interstitialClicked.Clear();
}

VexAdsManager* VexAdsManager::Create(af::Engine& engine, const std::string& rewardedUnit,
                                     const std::string& interstitialUnit, const std::string& bannerUnit) {
    af::Object* root = engine.CreateObject("VexAdsManager");
    // The placeholder overlay is built first: the manager finds it at its creation.
    af::Object* canvas = engine.CreateObject("AdCanvas", root);
    canvas->AddComponent<af::UiRoot>()->sortOrder = 1000;
    canvas->AddComponent<af::ImageView>()->color = {0.1f, 0.1f, 0.12f, 0.95f};
    af::EnsureWidgetRect(*canvas).SetStretch();
    // OnCreate looks these children up by exact name, so a rename here must be made there too.
    af::Object* text = engine.CreateObject("FakeMessageText", canvas);
    auto* label = text->AddComponent<af::Label>();
    label->align = af::UiAlign::Center;
    label->SetFontSize(48);
    af::EnsureWidgetRect(*text).SetStretch();
    af::Object* close = engine.CreateObject("CloseButton", canvas);
    close->AddComponent<af::ImageView>()->color = {0.8f, 0.15f, 0.1f, 1};
    close->AddComponent<af::ButtonWidget>();
    af::EnsureWidgetRect(*close).SetFixed({1, 0}, {1, 0}, {-24, 24}, {72, 72});

    auto* manager = root->AddComponent<VexAdsManager>();
    // A manager was already there: OnCreate ran inside AddComponent and destroyed this object, so
    // the registered manager is returned and its unit ids stay as they were.
    if (root->IsDestroyed()) return instance(engine);
    manager->rewardedAdUnitId = rewardedUnit;
    manager->interstitialAdUnitId = interstitialUnit;
    manager->bannerAdUnitId = bannerUnit;
    return manager;
}
