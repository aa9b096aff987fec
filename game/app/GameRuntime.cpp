#include "GameRuntime.h"

#include <algorithm>
#include <stdexcept>

#include "game/ads/VexAdsManager.h"
#include "game/battle/GameManager.h"
#include "game/battle/SpawnManager.h"
#include "game/app/ErrorNotice.h"
#include "game/data/Catalogue.h"
#include "game/data/GameDataContainer.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveDataContainer.h"
#include "game/data/TextTrim.h"
#include "game/menu/MenuScene.h"
#include "game/rewards/WebEndpoints.h"
#include "game/scenes/BattleScene.h"
#include "game/tutorial/TutorialScene.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/AdsSettings.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipCache.h"
#include "platform/audio/SoundBank.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/input/InputSystem.h"
#include "platform/nav/Navigation.h"
#include "platform/notifications/Notifications.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/PictureStore.h"
#include "platform/web/WebClient.h"

namespace app {

GameRuntime::GameRuntime(const RuntimeOptions& o) : options(o) {
    engine = std::make_unique<af::Engine>(
        af::EngineSettings{.dataFolder = o.dataFolder, .seed = o.seed, .fixedFrameTime = o.fixedFrameTime});
    if (!engine->app.EnsureDataFolder())
        throw std::runtime_error("cannot use the data folder " + engine->app.persistentDataPath.string());
    // The services of this run, in the order they may need each other; the engine takes them
    // down in the reverse order, after every object.
    engine->AddService<af::PhysicsWorld>();
    engine->AddService<af::Navigation>();
    engine->AddService<af::InputSystem>();
    engine->AddService<af::AudioSystem>();
    // Read from the data folder's cache when a start before this one made them (ClipCache).
    engine->AddService<af::SoundBank>(*af::LoadSynthClips(engine->app.persistentDataPath / SoundCacheFolder));
    prefs = &engine->AddService<af::Prefs>(engine->app.persistentDataPath / af::Prefs::FileName);
    engine->AddService<af::Notifications>(prefs);

    const af::AdsSettings adsSettings = af::AdsSettings::Load(engine->app.persistentDataPath);
    auto& ads = engine->AddService<af::AdsService>(std::make_unique<af::HouseAdsProvider>(*engine));
    // Our own advertisements need no network key; a configured one is checked as given.
    ads.SetSdkKey(adsSettings.sdkKey.empty() ? std::string(86, '0') : adsSettings.sdkKey);
    engine->AddService<af::RateUsPrompt>();
    // Downloads (network time, the promotion banner) run on the web client's own thread.
    engine->AddService<af::WebClient>();
    engine->AddService<af::PictureStore>();

    try {
        record = std::make_unique<PlayerData>(Catalogue::Load(o.assetFolder / Catalogue::FileName));
        engine->AdoptService<Vex::Utils::WebEndpoints>(std::make_unique<Vex::Utils::WebEndpoints>(
            Vex::Utils::WebEndpoints::Load(o.assetFolder, engine->app.persistentDataPath)));
        mapKeys = RegisterBattleScenes(*engine, o.assetFolder, engine->app.persistentDataPath);
        RegisterMenuScene(*engine, {o.assetFolder, engine->app.persistentDataPath});
        // A mission on a map that does not exist would only fail when its battle starts.
        Catalogue::CheckMapKeys(*record, mapKeys, Catalogue::FileName);
        TutorialScene::Register(*engine);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the game's data cannot be read: ") + e.what());
    }
    CreateLongLivedObjects(adsSettings);
}

GameRuntime::~GameRuntime() {
    // The objects go first, while the record they point at still stands; the engine then takes
    // its services down.
    engine->DestroyAll();
    engine.reset();
}

void GameRuntime::CreateLongLivedObjects(const af::AdsSettings& adsSettings) {
    // The first scene's data container: loads the save over the authored record and stays.
    af::Object* holder = engine->CreateObject("GameDataContainer");
    auto* save = holder->AddComponent<SaveDataContainer>(engine->app.persistentDataPath, prefs);
    holder->AddComponent<GameDataContainer>(save, record.get());

    // What failed during a frame is shown to the player over every scene.
    ErrorNotice::Create(*engine);

    // The ads gateway comes with the first scene's objects in place, as in an authored scene.
    // The computer tanks the choice fixes go to the spawner before it spawns (at the hub's first
    // frame, after this).
    engine->AddSceneLoadedListener([this](af::Engine& e) {
        if (GameManager* hub = GameManager::instance(e); hub && hub->spawnManager) {
            hub->spawnManager->fixedAllyTank = fixedAllyTank;
            hub->spawnManager->fixedEnemyTank = fixedEnemyTank;
        }
    });
    engine->AddSceneLoadedListener([this, adsSettings](af::Engine& e) {
        if (adsManagerCreated) return;
        adsManagerCreated = true;
        VexAdsManager::Create(e, adsSettings.rewardedAdUnitId, adsSettings.interstitialAdUnitId,
                              adsSettings.bannerAdUnitId);
    });
}

PlayerData& GameRuntime::Record() { return *record; }

SaveDataContainer& GameRuntime::Save() { return *GameDataContainer::Instance(*engine)->SaveData; }

af::PhysicsWorld& GameRuntime::Physics() { return engine->RequireService<af::PhysicsWorld>(); }
af::AudioSystem& GameRuntime::Audio() { return engine->RequireService<af::AudioSystem>(); }
af::InputSystem& GameRuntime::Input() { return engine->RequireService<af::InputSystem>(); }

std::string GameRuntime::StartBattle(const BattleChoice& choice) {
    PlayerData& r = *record;
    const int missions = static_cast<int>(r.missions.size());
    if (missions == 0) return {};
    if (!choice.playerTank.empty()) {
        Tank* wanted = nullptr;
        for (Tank& t : r.tanks)
            if (TrimText(t.tankName) == choice.playerTank) wanted = &t;
        if (!wanted || wanted->allyType != choice.side) {
            af::Log::Error("there is no tank '" + choice.playerTank + "' of the player's side");
            return {};
        }
        r.currentPlayerTank = wanted;
    }
    fixedAllyTank = choice.allyTank;
    fixedEnemyTank = choice.enemyTank;
    r.currentGameMode = choice.mode;
    r.currentPlayerAlly = choice.side;
    r.currentBattlefieldType = choice.size;
    if (choice.mode == GameMode::Tutorial) {
        // As the menu's tutorial button: the side chosen before, then the tutorial's own scene.
        const std::string tutor(TutorialScene::Name);
        return engine->LoadScene(tutor) ? tutor : std::string();
    }
    std::string map;
    if (choice.mode == GameMode::Missions) {
        if (choice.mission < 0 || choice.mission >= missions) {
            af::Log::Error("there is no mission " + std::to_string(choice.mission + 1) + " (1.." +
                           std::to_string(missions) + ")");
            return {};
        }
        r.currentMission = choice.mission;
        map = std::string(TrimText(r.missions[choice.mission].mapKey));
    } else {
        // The menu picks the mission entry (area, weather, reward) and, separately, the map.
        r.currentMission = engine->random.Range(0, missions);
        map = choice.map.empty()
                  ? std::string(TrimText(r.missions[engine->random.Range(0, missions)].mapKey))
                  : choice.map;
    }
    if (!engine->LoadScene(map)) return {};
    return map;
}

BattleChoice GameRuntime::CurrentBattle() const {
    const PlayerData& r = *record;
    BattleChoice c;
    c.mode = r.currentGameMode;
    c.mission = r.currentMission;
    c.size = r.currentBattlefieldType;
    c.side = r.currentPlayerAlly;
    c.map = engine->SceneName();
    if (r.currentPlayerTank && r.currentPlayerTank->allyType == c.side)
        c.playerTank = std::string(TrimText(r.currentPlayerTank->tankName));
    c.allyTank = fixedAllyTank;
    c.enemyTank = fixedEnemyTank;
    return c;
}

bool GameRuntime::OfflineBattleScene() const {
    const GameMode mode = record->currentGameMode;
    if (mode != GameMode::Missions && mode != GameMode::Battlefield) return false;
    return std::find(mapKeys.begin(), mapKeys.end(), engine->SceneName()) != mapKeys.end();
}

void GameRuntime::OpenMenu() { engine->LoadScene(MenuSceneName); }

void GameRuntime::Quit() {
    if (quit) return;
    quit = true;
    engine->Quit();
    engine->Run(1);  // runs the quit steps only: the save at quit
}

} // namespace app
