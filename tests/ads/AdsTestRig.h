#pragma once
// An engine with the mixer, the advertising service on a provider (scripted, or our own house
// advertisements) and the game's gateway, after its first frame (the SDK initialised, the first
// loads asked for).
#include <memory>
#include <string>
#include <type_traits>

#include "game/ads/VexAdsManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"

template <typename Provider>
struct BasicAdsRig {
    explicit BasicAdsRig(bool developmentBuild = false) {
        engine.app.isDevelopmentBuild = developmentBuild;
        std::unique_ptr<Provider> owned;
        if constexpr (std::is_constructible_v<Provider, af::Engine&>)
            owned = std::make_unique<Provider>(engine);
        else
            owned = std::make_unique<Provider>();
        provider = owned.get();
        service = &engine.AddService<af::AdsService>(std::move(owned));
        service->SetSdkKey(std::string(86, 'k'));
        audio = &engine.AddService<af::AudioSystem>();
        engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
        manager = VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        engine.Frame(0.02);  // first frame: the SDK initialises and the first loads go out
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02);
    }

    af::Engine engine;
    af::AudioSystem* audio = nullptr;  // the engine's
    Provider* provider = nullptr;
    af::AdsService* service = nullptr;  // the engine's
    VexAdsManager* manager = nullptr;
};

using AdsRig = BasicAdsRig<af::ScriptedAdsProvider>;
using HouseRig = BasicAdsRig<af::HouseAdsProvider>;
