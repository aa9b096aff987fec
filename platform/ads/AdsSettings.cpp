/*
 * Gathers the advertising settings in layers, each overriding the last: built-in defaults, then
 * the JSON file, then environment variables. It also checks the shape of a key, which
 * AdsService::Initialize relies on.
 */
#include "AdsSettings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"

namespace af {

AdsSettings AdsSettings::Load(const std::filesystem::path& dataFolder) {
    AdsSettings s;
    std::filesystem::path file = dataFolder / "ads-settings.json";
    if (std::filesystem::exists(file)) {
        try {
            std::ifstream in(file);
            auto j = nlohmann::json::parse(in);
            // A name absent from the file keeps the default already in the field.
            s.sdkKey = j.value("sdkKey", s.sdkKey);
            s.rewardedAdUnitId = j.value("rewardedAdUnitId", s.rewardedAdUnitId);
            s.interstitialAdUnitId = j.value("interstitialAdUnitId", s.interstitialAdUnitId);
            s.bannerAdUnitId = j.value("bannerAdUnitId", s.bannerAdUnitId);
        } catch (const nlohmann::json::exception&) {
            Log::Error("ads: " + file.string() + " is not a settings object; it is ignored");
        }
    }
    auto fromEnv = [](const char* name, std::string& into) {
        // A variable that is set but empty counts as unset, so it can't blank out a value from the
        // file.
        if (const char* v = std::getenv(name); v && *v) into = v;
    };
    fromEnv("ARMORFALL_ADS_SDK_KEY", s.sdkKey);
    fromEnv("ARMORFALL_ADS_REWARDED_UNIT", s.rewardedAdUnitId);
    fromEnv("ARMORFALL_ADS_INTERSTITIAL_UNIT", s.interstitialAdUnitId);
    fromEnv("ARMORFALL_ADS_BANNER_UNIT", s.bannerAdUnitId);
    return s;
}

bool AdsSettings::IsWellFormedKey(const std::string& key) {
    if (key.size() != 86) return false;
    // The unsigned type matters: std::isalnum has undefined behaviour for negative values other
    // than EOF.
    for (unsigned char c : key)
        if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
    return true;
}

} // namespace af
