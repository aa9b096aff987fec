/*
 * Stands between the game and an advertisement provider, remembering which ads are ready and which
 * banners exist. Load and Show pass requests down to the provider, and its answers come back
 * through the Report* operations, which update readiness and invoke the handlers of the matching
 * format. Initialize has to succeed first: until then loads fail with NotInitialized and no ad
 * counts as ready.
 */
#include "AdsService.h"

#include "AdsSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace af {

AdsService::AdsService(std::unique_ptr<AdsProvider> p) : provider(std::move(p)) {}
AdsService::~AdsService() = default;


void AdsService::SetSdkKey(std::string key) { sdkKey = std::move(key); }

void AdsService::Initialize() {
    if (initialized) return;
    if (!AdsSettings::IsWellFormedKey(sdkKey)) {
        // Say what is wrong, never what the key is.
        Log::Error("ads: the SDK key is missing or not 86 letters, digits, '-' or '_'; advertisements are off");
        return;
    }
    initialized = true;
    // The flag is already set here, so a handler of this event can call Load straight away.
    initializedEvent.Invoke();
}

void AdsService::Load(AdFormat format, const std::string& unit) {
    if (!initialized) {
        Events(format).loadFailed.Invoke(unit, static_cast<int>(Error::NotInitialized));
        return;
    }
    provider->Load(*this, format, unit);
}

bool AdsService::IsReady(AdFormat format, const std::string& unit) const {
    auto it = ready.find({format, unit});
    return initialized && it != ready.end() && it->second;
}

void AdsService::Show(AdFormat format, const std::string& unit) {
    if (!IsReady(format, unit)) {
        Events(format).displayFailed.Invoke(unit, static_cast<int>(Error::NotReady));
        return;
    }
    // Cleared before the provider is called, because a provider may answer at once: if a handler
    // loads the next ad during Show, clearing afterwards would wipe out that new readiness.
    ready[{format, unit}] = false;  // an advertisement is shown once
    provider->Show(*this, format, unit);
}

void AdsService::CreateBanner(const std::string& unit, BannerPosition position) {
    if (!initialized) return;
    banners[unit] = position;
}

void AdsService::ShowBanner(const std::string& unit) {
    auto it = banners.find(unit);
    if (it == banners.end()) return;
    bannerShown[unit] = true;
    provider->ShowBanner(*this, unit, it->second);
}

void AdsService::DestroyBanner(const std::string& unit) {
    if (banners.erase(unit) == 0) return;
    // For a banner created but not shown, the lookup inserts false, so the provider isn't asked to
    // hide it; the erase below removes that entry.
    if (bannerShown[unit]) provider->HideBanner(*this, unit);
    bannerShown.erase(unit);
}

bool AdsService::IsBannerShown(const std::string& unit) const {
    auto it = bannerShown.find(unit);
    return it != bannerShown.end() && it->second;
}

void AdsService::ReportLoaded(AdFormat format, const std::string& unit) {
    ready[{format, unit}] = true;
    Events(format).loaded.Invoke(unit);
}

void AdsService::ReportLoadFailed(AdFormat format, const std::string& unit, int code) {
    // A failed reload also withdraws an ad that was ready under the same format and unit.
    ready[{format, unit}] = false;
    Events(format).loadFailed.Invoke(unit, code);
}

void AdsService::ReportDisplayed(AdFormat format, const std::string& unit) { Events(format).displayed.Invoke(unit); }

void AdsService::ReportDisplayFailed(AdFormat format, const std::string& unit, int code) {
    Events(format).displayFailed.Invoke(unit, code);
}

void AdsService::ReportHidden(AdFormat format, const std::string& unit) { Events(format).hidden.Invoke(unit); }

void AdsService::ReportClicked(AdFormat format, const std::string& unit) { Events(format).clicked.Invoke(unit); }

void AdsService::ReportReward(const std::string& unit, const std::string& label, int amount) {
    rewarded.receivedReward.Invoke(unit, label, amount);
}

} // namespace af
