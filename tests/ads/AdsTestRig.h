#pragma once
// An engine with the advertising service on a scripted provider and the game's gateway.
#include <memory>
#include <string>

#include "game/ads/VexAdsManager.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"

struct AdsRig {
    explicit AdsRig(bool developmentBuild = false) {
        engine.app.isDevelopmentBuild = developmentBuild;
        auto owned = std::make_unique<af::ScriptedAdsProvider>();
        provider = owned.get();
        service = &engine.AddService<af::AdsService>(std::move(owned));
        service->SetSdkKey(std::string(86, 'k'));
        engine.CreateObject("Hud")->AddComponent<af::UiRoot>();
        manager = VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        engine.Frame(0.02);  // first frame: the SDK initialises and the first loads go out
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02);
    }

    af::Engine engine;
    af::ScriptedAdsProvider* provider = nullptr;
    af::AdsService* service = nullptr;  // the engine's
    VexAdsManager* manager = nullptr;
};
