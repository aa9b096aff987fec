#pragma once
// An engine with the advertising service on a scripted provider, the mixer, and the game's
// gateway.
#include <memory>
#include <string>

#include "game/ads/VexAdsManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"

struct AdsRig {
    explicit AdsRig(bool developmentBuild = false) {
        engine.app.isDevelopmentBuild = developmentBuild;
        auto owned = std::make_unique<af::ScriptedAdsProvider>();
        provider = owned.get();
        service = std::make_unique<af::AdsService>(std::move(owned));
        service->SetSdkKey(std::string(86, 'k'));
        engine.SetService(service.get());
        engine.SetService(&audio);
        engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
        manager = VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        engine.Frame(0.02);  // first frame: the SDK initialises and the first loads go out
    }
    ~AdsRig() {
        engine.SetService<af::AdsService>(nullptr);
        engine.SetService<af::AudioSystem>(nullptr);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02);
    }

    af::Engine engine;
    af::AudioSystem audio;
    af::ScriptedAdsProvider* provider = nullptr;
    std::unique_ptr<af::AdsService> service;
    VexAdsManager* manager = nullptr;
};
