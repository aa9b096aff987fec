#pragma once
// The advertising service the game's ads gateway talks to: a key, initialisation, loading and
// showing rewarded videos and interstitials with their notifications, and banners. Where the
// advertisements come from is a provider's business: the house provider shows our own
// full-screen advertisement; tests script the outcomes. Everything runs on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/HandlerList.h"

namespace af {

class Engine;
class AdsService;

enum class AdFormat { Rewarded, Interstitial };
enum class BannerPosition { TopCenter, BottomCenter };

// The notifications of one advertisement format; each carries the ad unit id.
struct AdEvents {
    HandlerList<const std::string&> loaded;
    HandlerList<const std::string&, int> loadFailed;
    HandlerList<const std::string&> displayed;
    HandlerList<const std::string&, int> displayFailed;
    HandlerList<const std::string&> hidden;
    HandlerList<const std::string&> clicked;
    HandlerList<const std::string&, const std::string&, int> receivedReward;  // unit, label, amount
};

// Where advertisements come from. A provider answers Load and Show by calling the service's
// Report* operations, at once or later.
class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    virtual void Load(AdsService& service, AdFormat format, const std::string& unit) = 0;
    virtual void Show(AdsService& service, AdFormat format, const std::string& unit) = 0;
    virtual void ShowBanner(AdsService&, const std::string& unit, BannerPosition) {}
    virtual void HideBanner(AdsService&, const std::string& unit) {}
};

class AdsService {
public:
    enum class Error { None = 0, NotInitialized = 1, NotReady = 2, ProviderFailed = 3 };

    explicit AdsService(std::unique_ptr<AdsProvider> provider);
    ~AdsService();


    void SetSdkKey(std::string key);
    // Succeeds with a well-formed key (the key itself is never logged); `initialized` runs
    // when it does. Loading before initialisation fails with NotInitialized.
    void Initialize();
    bool IsInitialized() const { return initialized; }
    HandlerList<> initializedEvent;

    AdEvents& Events(AdFormat format) { return format == AdFormat::Rewarded ? rewarded : interstitial; }
    void Load(AdFormat format, const std::string& unit);
    bool IsReady(AdFormat format, const std::string& unit) const;
    void Show(AdFormat format, const std::string& unit);

    void CreateBanner(const std::string& unit, BannerPosition position);
    void ShowBanner(const std::string& unit);
    void DestroyBanner(const std::string& unit);
    bool IsBannerShown(const std::string& unit) const;

    // Called by providers.
    void ReportLoaded(AdFormat format, const std::string& unit);
    void ReportLoadFailed(AdFormat format, const std::string& unit, int code);
    void ReportDisplayed(AdFormat format, const std::string& unit);
    void ReportDisplayFailed(AdFormat format, const std::string& unit, int code);
    void ReportHidden(AdFormat format, const std::string& unit);
    void ReportClicked(AdFormat format, const std::string& unit);
    void ReportReward(const std::string& unit, const std::string& label, int amount);

    AdsProvider& Provider() { return *provider; }

private:
    using Key = std::pair<AdFormat, std::string>;
    std::unique_ptr<AdsProvider> provider;
    std::string sdkKey;
    bool initialized = false;
    AdEvents rewarded;
    AdEvents interstitial;
    std::map<Key, bool> ready;
    std::map<std::string, BannerPosition> banners;
    std::map<std::string, bool> bannerShown;
};

} // namespace af
