// rewards-preview: the reward and promotion widgets on a canvas of their own, played through a
// claim and a spin, with a screenshot at each step. A promotion list comes from the data
// folder's web-endpoints.json (point it at a local server to see a banner).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "game/ads/VexAdsManager.h"
#include "game/data/Catalogue.h"
#include "game/data/GameDataContainer.h"
#include "game/data/SaveDataContainer.h"
#include "game/promo/CrossPromoBanner.h"
#include "game/promo/PromoPanels.h"
#include "game/rewards/RewardPanels.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "game/rewards/SpinWheel.h"
#include "game/rewards/WebEndpoints.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/ScriptedAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "platform/web/WebClient.h"

namespace {

// Builds the daily reward, spin and promotion widgets under one canvas object in a running engine,
// drives them by pressing buttons found by name and stepping frames, and saves a screenshot at
// four points. Arguments come first, then window, renderer, engine, services, save data and
// panels. The scripted steps run on simulated time, 1/30 s a frame; the final wait for the banner
// is bounded by the real clock instead. A step that fails throws to the handler at the end of
// main. Exit status is 2 for bad arguments and 1 for a failure reported later.
const char* Help =
    "usage: rewards-preview --out DIR [--data-dir DIR] [--assets DIR] [--width W] [--height H]\n"
    "Writes daily-panel.png, wheel-spinning.png, wheel-result.png and menu-banner.png into DIR.\n"
    "The data folder (default: a new temporary one) may hold a web-endpoints.json whose\n"
    "bannerServerURL names a promotion list server; without one the banner stays hidden.\n";

// Depth first, parents before their children, so when names repeat the first in tree order wins.
// `under` itself is not tested; null means no descendant has the name.
af::Object* Find(af::Object* under, const std::string& name) {
    for (af::Object* child : under->Children()) {
        if (child->Name() == name) return child;
        if (af::Object* deeper = Find(child, name)) return deeper;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out, dataDir, assets = ARMORFALL_ASSET_DIR;
    af::WindowSettings windowSettings;
    windowSettings.vsync = false;
    std::string error;
    if (!windowSettings.ReadArguments(argc, argv, &error)) {
        std::fprintf(stderr, "rewards-preview: %s\n", error.c_str());
        return 2;
    }
    // Second pass over the same arguments: ReadArguments has already taken the window size, so
    // --width and --height only step over their value here.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures `i` by reference, so taking a value also moves the loop past it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rewards-preview: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        } else if (a == "--out") out = value();
        else if (a == "--data-dir") dataDir = value();
        else if (a == "--assets") assets = value();
        else if (a == "--width" || a == "--height") ++i;
        else if (a != "--no-vsync") {
            std::fprintf(stderr, "rewards-preview: unknown option '%s'\n%s", a.c_str(), Help);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(Help, stderr);
        return 2;
    }
    std::filesystem::create_directories(out);
    if (dataDir.empty()) {
        // The process id keeps simultaneous runs apart. Ids get reused, so a leftover folder is
        // removed to keep old saved state out; a folder given with --data-dir is not emptied.
        dataDir = std::filesystem::temp_directory_path() / ("rewards-preview-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
    }
    std::filesystem::create_directories(dataDir);
    // Has to be set before the window opens. The final 0 keeps an SDL_VIDEODRIVER the caller has
    // already chosen.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);

    auto window = af::Window::Open(windowSettings, &error);
    if (!window) {
        std::fprintf(stderr, "rewards-preview: %s\n", error.c_str());
        return 1;
    }
    auto renderer = af::Renderer::Create(*window, {}, &error);
    if (!renderer) {
        std::fprintf(stderr, "rewards-preview: %s\n", error.c_str());
        return 1;
    }
    try {
        // Declared after window and renderer, so it is destroyed before them, also when a step
        // throws. The fixed seed and frame time help runs repeat.
        af::Engine engine(af::EngineSettings{.dataFolder = dataDir, .seed = 4, .fixedFrameTime = 1.0 / 30});
        engine.app.isDevelopmentBuild = true;  // the advertisement before a spin completes at once
        engine.app.urlOpener = [](const std::string& url) {
            std::printf("rewards-preview: would open %s\n", url.c_str());
            return true;
        };
        engine.AddSystem(renderer.get());
        auto& prefs = engine.AddService<af::Prefs>(dataDir / "prefs.sqlite");
        engine.AddService<af::WebClient>();
        engine.AddService<af::PictureStore>();
        engine.AdoptService<Vex::Utils::WebEndpoints>(
            std::make_unique<Vex::Utils::WebEndpoints>(Vex::Utils::WebEndpoints::Load(assets, dataDir)));
        engine.AddService<af::AdsService>(std::make_unique<af::ScriptedAdsProvider>()).SetSdkKey(std::string(86, 'k'));

        // The container below gets this record's address, so the record must outlive the objects
        // that use it.
        PlayerData record = Catalogue::Load(assets / Catalogue::FileName);
        af::Object* holder = engine.CreateObject("GameDataContainer");
        auto* save = holder->AddComponent<SaveDataContainer>(dataDir, &prefs);
        holder->AddComponent<GameDataContainer>(save, &record);

        af::Object* canvas = engine.CreateObject("MenuCanvas");
        canvas->AddComponent<af::UiRoot>()->SetMatch(1);
        canvas->AddComponent<af::ImageView>()->color = {0.18f, 0.22f, 0.16f, 1};
        VexAdsManager::Create(engine, "rewarded", "interstitial", "banner");
        Vex::Plugins::DailyReward::BuildDailyRewardPanel(
            engine, canvas, Vex::Plugins::DailyReward::DailyRewardTable::Load(assets / "daily-reward.json"));
        Vex::Plugins::RewardSpin::BuildRewardSpin(
            engine, canvas, Vex::Plugins::RewardSpin::SpinWheelData::Load(assets / "spin-wheel.json"));
        CrossPromoBanner* banner = BuildCrossPromoBanner(engine, canvas);
        BuildSocialButtons(engine, canvas);

        // Simulated time only: frames(45) is 1.5 s to the widgets, however long it takes to run.
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) engine.Frame(1.0 / 30);
        };
        auto shot = [&](const char* name) {
            if (!renderer->Screenshot(out / name, &error)) throw std::runtime_error(error);
            std::printf("rewards-preview: wrote %s\n", (out / name).c_str());
        };
        // Throws when the object is missing, has no button or refuses the press, so a renamed or
        // blocked button stops the run before it saves a misleading picture.
        auto click = [&](const char* name) {
            af::Object* o = Find(canvas, name);
            auto* b = o ? o->GetComponent<af::ButtonWidget>() : nullptr;
            if (!b || !b->Click()) throw std::runtime_error(std::string("cannot click ") + name);
        };
        frames(10);
        shot("daily-panel.png");
        click("OnClaimClick");  // nothing: the panel is already open
        af::Object* daily = Find(canvas, "DailyReward");
        (void)daily;
        click("OnCloseClick");
        frames(45);  // the wheel's buttons appear with the advertisement
        click("InitSpin");
        frames(5);
        click("OnClickSpin");
        engine.RequireService<af::PictureStore>();
        if (auto* gateway = VexAdsManager::Instance(engine)) gateway->CloseFakeAd();
        // About 1.7 simulated seconds, meant to land while the wheel is still turning.
        frames(50);
        shot("wheel-spinning.png");
        auto* wheel = Vex::Plugins::RewardSpin::SpinWheel::instance(engine);
        // Steps singly to stop soon after the spin ends, with a cap of 360 frames or 12 simulated
        // seconds. Reaching the cap is no error; the screenshot is taken anyway.
        for (int i = 0; i < 30 * 12 && wheel && wheel->spinning; ++i) frames(1);
        frames(3);
        shot("wheel-result.png");
        auto* spin = Vex::Plugins::RewardSpin::RewardSpinUIHandler::instance(engine);
        spin->OnCloseClick();
        spin->OnCloseClick();
        // A server's reply takes real time, which simulated frames can outrun, hence the steady
        // clock. Running out of time is not a failure either: the banner is then reported as
        // hidden.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!banner->CanvasBanner()->IsEnabled() && banner->showsFinished == 0 &&
               std::chrono::steady_clock::now() < until) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        frames(2);
        shot("menu-banner.png");
        // The joined string is a temporary that lives until the end of this whole statement, so
        // its c_str() stays valid during printf.
        std::printf("rewards-preview: gold %.0f, banner %s\n", record.gold,
                    banner->CanvasBanner()->IsEnabled() ? ("shown for " + banner->bannerAppURL).c_str() : "hidden");
        // `record` is a later local than `engine` and so is destroyed first; the objects holding
        // its address are taken down before that.
        engine.DestroyAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rewards-preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
