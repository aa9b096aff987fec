#pragma once
// The advertising build settings: the network key and the ad unit identifiers. They are read
// from the environment (ARMORFALL_ADS_SDK_KEY, ARMORFALL_ADS_REWARDED_UNIT,
// ARMORFALL_ADS_INTERSTITIAL_UNIT, ARMORFALL_ADS_BANNER_UNIT) or from an "ads-settings.json"
// file in the data folder, never from the code, and are never written to the log.
#include <filesystem>
#include <string>

namespace af {

struct AdsSettings {
    std::string sdkKey;
    std::string rewardedAdUnitId = "rewarded";
    std::string interstitialAdUnitId = "interstitial";
    std::string bannerAdUnitId = "banner";

    // The file (when present) first, then the environment on top. A broken file is reported
    // (its name, not its contents) and ignored.
    static AdsSettings Load(const std::filesystem::path& dataFolder);
    // A key is 86 letters, digits, hyphens and underscores.
    static bool IsWellFormedKey(const std::string& key);
};

} // namespace af
