/*
 * Builds an engine with its services, a player record and a canvas, then lets a test drive them by
 * frames and clicks and read the outcome from memory, the save file or the preferences. The reward
 * clock reads now and offset through callbacks at each call, so a test moves that time by
 * assigning the fields; running frames leaves them as they are. Panels are looked up by object
 * name under the canvas, and clicks and visibility checks share that lookup.
 */
#pragma once
// A menu-like run for the reward tests: preferences and the save file in a scratch folder, the
// progress record in its data container, a clock the test sets, the ads gateway on a scripted
// provider, and a canvas to build the panels on. A "visit" takes the panels down and builds
// them again, as returning to the menu does.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "game/ads/VexAdsManager.h"
#include "game/data/Catalogue.h"
#include "game/data/GameDataContainer.h"
#include "game/data/SaveDataContainer.h"
#include "game/rewards/DailyRewardScript.h"
#include "game/rewards/RewardClock.h"
#include "game/rewards/RewardPanels.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "tests/support/ScratchFolder.h"

namespace rewardtest {

using Vex::Utils::DateTime;
using namespace std::chrono_literals;

// The parse result is dereferenced untested, so pass only text the parser accepts, in the form
// 2026-03-10T09:30:00.
inline DateTime At(const char* text) { return *Vex::Utils::PlayerPrefsEx::ParseDateTime(text); }

struct RewardRig {
    explicit RewardRig(bool developmentBuild = false, bool adsLoad = true) {
        engine.app.isDevelopmentBuild = developmentBuild;
        engine.app.persistentDataPath = folder.Path();
        engine.app.urlOpener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        prefs = &engine.AddService<af::Prefs>(folder / "prefs.sqlite");
        auto& clock = engine.AddService<Vex::Utils::RewardClock>();
        clock.utcNow = [this] { return now; };
        clock.localOffset = [this](DateTime) { return offset; };
        engine.AddService<af::PictureStore>();
        auto owned = std::make_unique<af::ScriptedAdsProvider>();
        // Taken before the move below: the service owns the provider from then on, while the test
        // keeps this pointer to script its outcomes.
        ads = owned.get();
        // Set before the service and VexAdsManager exist, so even their first load follows
        // adsLoad.
        ads->loadSucceeds = adsLoad;
        auto& service = engine.AddService<af::AdsService>(std::move(owned));
        service.SetSdkKey(std::string(86, 'k'));
        record = std::make_unique<PlayerData>(Catalogue::Load(std::filesystem::path(ARMORFALL_TEST_ASSETS) / "catalogue.json"));
        af::Object* holder = engine.CreateObject("GameDataContainer");
        auto* save = holder->AddComponent<SaveDataContainer>(folder.Path(), prefs);
        holder->AddComponent<GameDataContainer>(save, record.get());
        canvas = engine.CreateObject("MenuCanvas");
        canvas->AddComponent<af::UiRoot>()->SetMatch(1);
        VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        // A test therefore starts with one frame of 0.02 s already played.
        Frame();
    }
    // Members die in reverse order, so record would go before engine while GameDataContainer still
    // holds its raw pointer. Destroying the objects here ends that use first.
    ~RewardRig() { engine.DestroyAll(); }

    void Frame(double seconds = 0.02) { engine.Frame(seconds); }
    void Frames(int n, double seconds = 0.02) {
        for (int i = 0; i < n; ++i) engine.Frame(seconds);
    }
    // Takes the daily panel down (if any) and builds it again, then plays its first frame.
    Vex::Plugins::DailyReward::DailyRewardScript* VisitDaily(
        const Vex::Plugins::DailyReward::DailyRewardTable& table = {}) {
        // Replacing a panel costs two frames, a first visit one. Pointers returned by an earlier
        // visit must not be used afterwards.
        if (af::Object* old = canvas->FindChild("DailyReward")) {
            engine.Destroy(old);
            Frame();
        }
        auto* script = Vex::Plugins::DailyReward::BuildDailyRewardPanel(engine, canvas, table);
        Frame();
        return script;
    }
    // Each part of the path may lie at any depth below the one before it, so "RewardSpin/InitSpin"
    // need not name a direct child. The first part without a match ends the walk with null.
    af::Object* Named(const std::string& path) const {
        af::Object* o = canvas;
        size_t at = 0;
        while (o && at <= path.size()) {
            size_t cut = path.find('/', at);
            std::string part = path.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
            o = Find(o, part);
            if (cut == std::string::npos) break;
            at = cut + 1;
        }
        return o;
    }
    // Searches depth first, a child's whole subtree before its next sibling, and the first match
    // wins. The starting object itself is not compared.
    static af::Object* Find(af::Object* under, const std::string& name) {
        for (af::Object* child : under->Children()) {
            if (child->Name() == name) return child;
            if (af::Object* deeper = Find(child, name)) return deeper;
        }
        return nullptr;
    }
    // False covers a path with no match, an object without a ButtonWidget and a click the button
    // itself turns down.
    bool Click(const std::string& path) {
        af::Object* o = Named(path);
        auto* button = o ? o->GetComponent<af::ButtonWidget>() : nullptr;
        return button && button->Click();
    }
    // A path that matches nothing also reads as not visible.
    bool Visible(const std::string& path) const {
        af::Object* o = Named(path);
        return o && o->IsActive();
    }
    float Gold() const { return record->gold; }
    // Reads the file anew on each call, so it shows what has been written, not what the record
    // holds in memory.
    float SavedGold() const {
        return SaveDataContainer::ReadFile(folder / "ArmorfallVex_v_0_1.dat").Gold;
    }
    // The fallback of -1 tells a key that was never stored from a stored 0.
    int PrefInt(const char* key) const { return prefs->GetInt(key, -1); }
    std::string PrefText(const char* key) const { return prefs->GetString(key, "<none>"); }

    // Declared first so that it is destroyed last, after the engine whose preferences file lies
    // inside it.
    af::test::ScratchFolder folder;
    af::Engine engine;
    af::Prefs* prefs = nullptr;
    af::ScriptedAdsProvider* ads = nullptr;
    std::unique_ptr<PlayerData> record;
    af::Object* canvas = nullptr;
    DateTime now = At("2026-03-10T09:30:00");  // UTC, and local with the offset
    std::chrono::seconds offset{0};
    std::vector<std::string> opened;
};

} // namespace rewardtest
