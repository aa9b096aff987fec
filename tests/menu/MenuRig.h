#pragma once
// The game's real menu scene in a headless run of its own (a scratch data folder, the authored
// catalogue, the scripted frame step), and the ways a test taps and reads it: widgets by the
// names scripts use (docs/ui.md), the shared record, and the save file as written.
#include <gtest/gtest.h>

#include <string>

#include "game/app/GameRuntime.h"
#include "game/app/ScriptRunner.h"
#include "game/data/PlayerData.h"
#include "game/data/SaveDataContainer.h"
#include "game/menu/MenuManager.h"
#include "game/multiplayer/MultiplayerScenes.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ScratchFolder.h"

class MenuRig {
public:
    // `beforeMenu` runs on the runtime before the menu scene is built (a test's extra scene, a
    // record to change).
    explicit MenuRig(std::function<void(app::GameRuntime&)> beforeMenu = {})
        : runtime({.dataFolder = scratch.Path(), .assetFolder = ARMORFALL_TEST_ASSETS, .seed = 3,
                   .fixedFrameTime = app::ScriptedFrameTime}) {
        if (beforeMenu) beforeMenu(runtime);
        // The menu's online waiting room plays in a room inside the client: no test of the menu
        // opens a relay or reaches the network.
        MultiplayerSettings online;
        online.offline = true;
        online.matchmakingSeconds = 60;
        EnsureMultiplayerService(runtime.Engine(), online);
        runtime.OpenMenu();
        Frames(2);
    }
    ~MenuRig() { runtime.Quit(); }

    af::Engine& Engine() { return runtime.Engine(); }
    PlayerData& Record() { return runtime.Record(); }
    MenuManager& Hub() { return *MenuManager::instance(runtime.Engine()); }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime.Engine().Frame(app::ScriptedFrameTime);
    }

    // The topmost widget of that name (or path), shown or not; fails the test when none.
    af::Object& Widget(const std::string& path) {
        auto found = app::FindWidgets(Engine(), path);
        EXPECT_FALSE(found.empty()) << "no widget '" << path << "'";
        if (found.empty()) throw std::runtime_error("no widget " + path);
        return *found.front();
    }
    template <typename T>
    T& Get(const std::string& path) {
        T* t = Widget(path).GetComponent<T>();
        if (!t) throw std::runtime_error(path + " has no such component");
        return *t;
    }
    bool Shown(const std::string& path) { return app::IsShown(Widget(path)); }
    // A tap as a player's (nothing when the button cannot be tapped), and a frame after it.
    bool Tap(const std::string& path) {
        const bool clicked = app::IsShown(Widget(path)) && Get<af::ButtonWidget>(path).Click();
        Frames();
        return clicked;
    }
    std::string Text(const std::string& path) { return Get<af::Label>(path).Text(); }
    float Fill(const std::string& path) { return Get<af::ImageView>(path).FillAmount(); }

    // The side's screen, then the mode screen.
    void ChooseSide(bool allies = true) { ASSERT_TRUE(Tap(allies ? "allyTeamButton" : "germanyTeamButton")); }

    // What the save file holds now; fails when there is none.
    Assets::Scripts::SaveData SavedNow() { return SaveDataContainer::ReadFile(SaveFile()); }
    std::filesystem::path SaveFile() const { return scratch.Path() / std::string(SaveDataContainer::SavePath).substr(1); }
    bool SaveExists() const { return std::filesystem::exists(SaveFile()); }

    af::test::ScratchFolder scratch;
    app::GameRuntime runtime;
};
