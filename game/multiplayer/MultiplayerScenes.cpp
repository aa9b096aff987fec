/*
 * Builds the objects of the waiting screen and of an online battle in code and wires them to one
 * another. EnsureMultiplayerService is the entry: it creates the service once and calls
 * InstallMultiplayer, which registers the lobby scene and a listener for scene loads. On a load
 * the listener lets DressBattleForRoom add the round controller, its HUD and the network spawner
 * where they belong, and then lets network messages flow again. Widgets are handed over as plain
 * pointers in public fields, while click callbacks hold handles.
 */
#include "game/multiplayer/MultiplayerScenes.h"

#include <memory>

#include "game/battle/CamSwitcher.h"
#include "game/battle/GameManager.h"
#include "game/battle/HudWidgets.h"
#include "game/battle/SpawnManager.h"
#include "game/data/GameDataContainer.h"
#include "game/multiplayer/Matchmaker.h"
#include "game/multiplayer/MultiplayerConnector.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/MultiplayerScreen.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/NetworkSpawner.h"
#include "game/multiplayer/RemoteCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

using namespace canvas;
using namespace hud;

namespace {

af::Object* Canvas(af::Engine& engine, const char* name) {
    af::Object* canvas = engine.CreateObject(name);
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);
    return canvas;
}

// Fills the controller's widget fields, which it tests for null before use. The clock and the menu
// button start hidden and are revealed by MultiplayerManager::OnFirstFrame; the spectator button
// waits for ShowSwitchCamButton.
void BuildRoundHud(af::Engine& engine, MultiplayerManager& round) {
    af::Object* canvas = engine.Find("Canvas");
    if (!canvas) canvas = Canvas(engine, "Canvas");
    af::Object* holder = Pinned(engine, canvas, "RoundHud", Top, {0, 0}, {10, 10});
    af::Object* clock = Pinned(engine, holder, "RoundTimer", Top, {0, 12}, {160, 56});
    Image(clock, HudBackColor);
    round.timer = Text(clock, "00:00", 34);
    round.timer->GetObject().SetActive(false);
    round.toMenuButton = Button(engine, holder, "ToMenu", Top, {150, 12}, {110, 56}, "Menu", 24);
    round.toMenuButton->GetObject().SetActive(false);
    round.switchCamButton = Button(engine, holder, "SwitchCam", Bottom, {0, -40}, {300, 64}, "<b>Watch the next tank</b>", 24);
    round.switchCamButton->GetObject().SetActive(false);
    af::Handle<MultiplayerManager> self(&round);
    round.switchCamButton->onClick.Add([self] {
        if (MultiplayerManager* m = self.Get()) m->SwitchCam();
    });

    const char* titles[2] = {"VICTORY", "DEFEAT"};
    const char* names[2] = {"WinPanel", "LosePanel"};
    // The index must match ShowResult: 0 is the win, 1 the loss. Swapping the titles or names
    // alone would open a panel with the wrong heading.
    for (int i = 0; i < 2; ++i) {
        Popup popup = MakePopup(engine, canvas, names[i], titles[i], {620, 380});
        Text(Pinned(engine, popup.panel, "RewardCaption", Top, {-70, 112}, {200, 50}), "Reward", 30, af::UiAlign::Right);
        round.rewards[static_cast<size_t>(i)] = Text(Pinned(engine, popup.panel, "Reward", Top, {100, 112}, {200, 50}), "0", 40, af::UiAlign::Left);
        round.rewards[static_cast<size_t>(i)]->color = AccentColor;
        round.doubleRewardButton[static_cast<size_t>(i)] =
            Button(engine, popup.panel, "DoubleReward", Top, {0, 196}, {260, 64}, "<b>x2</b> Watch video", 24, BuyColor);
        auto row = ButtonRow(engine, popup.panel, {{"Menu", "Menu"}});
        round.toMenuButtons.push_back(row[0]);
        row[0]->onClick.Add([self] {
            if (MultiplayerManager* m = self.Get()) m->ToMenu();
        });
        (i == 0 ? round.winPanel : round.losePanel) = popup.root;
    }
}

}  // namespace

// The order matters: the screen and its labels exist before the matchmaker that points at them,
// and the connector comes last because it needs both. The player record stays null when the run
// has no data container.
LobbyObjects BuildLobby(af::Engine& engine, af::Object* parent) {
    LobbyObjects out;
    PlayerData* record = nullptr;
    if (GameDataContainer* container = GameDataContainer::Instance(engine)) record = container->CurrentPlayerData();

    // With a parent, canvas and screenObject are the same object, so the loading overlay becomes a
    // child of the screen and is hidden along with it. Without one, the overlay is a sibling of
    // the screen on a new canvas.
    af::Object* canvas = parent ? Stretch(engine, parent, "multiPlayerScreen") : Canvas(engine, "MultiplayerCanvas");
    af::Object* screenObject = parent ? canvas : Stretch(engine, canvas, "multiPlayerScreen");
    // Inside a menu the screen waits hidden; what it holds is enabled when it shows.
    if (parent) screenObject->SetActive(false);
    Image(screenObject, ScreenBackColor);
    auto* screen = screenObject->AddComponent<MultiplayerScreen>();
    Text(Pinned(engine, screenObject, "Title", Top, {0, 40}, {900, 70}), "<b>ONLINE BATTLE</b>", 48);
    screen->connectionStateInfo = Text(Pinned(engine, screenObject, "connectionStateInfo", Top, {0, 130}, {900, 90}), "Connect...", 26);
    screen->teamAlliesAmount = Text(Pinned(engine, screenObject, "teamAlliesAmount", Center, {-220, -40}, {360, 60}), "Team 1: 0/8", 34);
    screen->teamGermanyAmount = Text(Pinned(engine, screenObject, "teamGermanyAmount", Center, {220, -40}, {360, 60}), "Team 2: 0/8", 34);
    screen->prepareTimer = Text(Pinned(engine, screenObject, "prepareTimer", Center, {0, 90}, {600, 150}), "Connect...", 40);
    screen->prepareTimer->color = AccentColor;
    screen->relayInfo = Text(Pinned(engine, screenObject, "relayInfo", Bottom, {0, -120}, {1100, 90}), "", 22);
    screen->backButton = Button(engine, screenObject, "backButton", BottomLeft, {120, -60}, {180, 64}, "Back", 26);

    af::Object* loading = Stretch(engine, canvas, "Loading");
    loading->SetActive(false);
    // The overlay takes the pointer, so the buttons beneath it cannot be pressed while it shows.
    Image(loading, {0.03f, 0.04f, 0.03f, 1})->blocksPointer = true;
    Text(Pinned(engine, loading, "Text", Center, {0, 0}, {600, 80}), "<b>Loading...</b>", 44);

    af::Object* matchObject = engine.CreateObject("Matchmaker", parent ? screenObject : nullptr);
    // The view id is a fixed constant, so the matchmakers on different machines carry the same id
    // and a remote call finds its counterpart.
    matchObject->AddComponent<NetworkIdentity>(mp::MatchmakerViewId);
    auto* matchmaker = matchObject->AddComponent<Matchmaker>();
    matchmaker->playerData = record;
    matchmaker->multiPlayerScreen = screen;
    matchmaker->loading = loading;

    // Made inactive and wired first: it connects when enabled.
    af::Object* connectorObject = engine.CreateObject("MultiplayerConnector", parent ? screenObject : nullptr);
    connectorObject->SetActive(false);
    auto* connector = connectorObject->AddComponent<MultiplayerConnector>();
    connector->playerData = record;
    connector->matchmaker = matchmaker;
    connector->multiPlayerScreen = screen;
    // Without a parent this enables the connector at once. Under a hidden screen it only marks the
    // object active, and enabling waits until the screen is shown.
    connectorObject->SetActive(true);

    out.connector = connector;
    out.matchmaker = matchmaker;
    out.screen = screen;
    out.loading = loading;
    return out;
}

// Runs after any scene load, so the checks sort out scenes that are no battle, offline modes and
// runs outside a room; in those cases nothing is created and the answer is false.
bool DressBattleForRoom(af::Engine& engine) {
    GameManager* gm = GameManager::instance(engine);
    MultiplayerService* service = engine.Service<MultiplayerService>();
    if (!gm || !gm->playerData || gm->playerData->currentGameMode != GameMode::Multiplayer) return false;
    if (!service || !service->Client().InRoom()) return false;
    // A controller that already exists means the scene is dressed; a second one would share its
    // view id.
    if (MultiplayerManager::instance(engine)) return false;

    af::Object* roundObject = engine.CreateObject("MultiplayerManager");
    roundObject->AddComponent<NetworkIdentity>(mp::RoundControllerViewId);
    auto* round = roundObject->AddComponent<MultiplayerManager>();
    // The switcher is looked up on the GameManager's own object; if it has none, the spectator
    // button does nothing.
    round->camSwicher = gm->GetObject().GetComponent<CamSwitcher>();
    BuildRoundHud(engine, *round);

    auto* spawner = gm->GetObject().AddComponent<NetworkSpawner>();
    spawner->spawnManager = gm->spawnManager;
    if (gm->spawnManager) {
        af::Handle<NetworkSpawner> half(spawner);
        // The spawn manager holds this callback and decides when the network spawn runs. The
        // handle turns a late call into nothing once the spawner is gone.
        gm->spawnManager->networkSpawn = [half] {
            if (NetworkSpawner* s = half.Get()) s->MultiplayerSpawn();
        };
    }
    return true;
}

// When the service already exists, it is returned as it is and both arguments are ignored. That
// early return also keeps the scene and the load listener from being registered twice.
MultiplayerService& EnsureMultiplayerService(af::Engine& engine, MultiplayerSettings settings, const std::string& relayOption) {
    if (MultiplayerService* service = engine.Service<MultiplayerService>()) return *service;
    // The setting is resolved only if the caller left it open: not offline, no relay given and no
    // problem noted. A failure is stored and the service is still created, so the waiting screen
    // has something to report.
    if (!settings.offline && !settings.relay.relay && settings.relayProblem.empty()) {
        try {
            settings.relay = mp::ResolveRelaySetting(relayOption, engine.app.persistentDataPath);
        } catch (const std::exception& e) {
            settings.relayProblem = std::string("The relay setting is wrong: ") + e.what();
            af::Log::Error("multiplayer: " + settings.relayProblem);
        }
    }
    MultiplayerService& service = engine.AddService<MultiplayerService>(settings);
    InstallMultiplayer(engine);
    return service;
}

void InstallMultiplayer(af::Engine& engine) {
    engine.RegisterScene(MultiplayerLobbyScene, [](af::Engine& e) { BuildLobby(e); });
    // The battle is dressed before the queue resumes, so that calls held back during the load,
    // such as AddPlayerToList or StartRound, find the round controller in place. The queue resumes
    // even when nothing was dressed.
    engine.AddSceneLoadedListener([](af::Engine& e) {
        DressBattleForRoom(e);
        if (MultiplayerService* service = e.Service<MultiplayerService>()) service->Client().SetMessageQueueRunning(true);
    });
}
