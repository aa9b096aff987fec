#pragma once
// The game in a window: the shared runtime with a window, the renderer, SDL's keyboard, mouse,
// touch and gamepads, the sound device, the pictures the menu shows (drawn once from the tanks'
// models and the maps), and what a battle needs to be seen and heard. Opens in the menu, or
// straight into a battle behind a loading screen, or plays a menu script. `armorfall play`,
// the screenshot tests and the frame benchmark all run through it.
//
// A frame: pump the window's events (turned into the game's input events once; pointer presses
// go to the canvases first, the rest to the input layer), run the engine's frame (input, fixed steps, components, routines, after-frame,
// destructions and scene switch, the mixer), then draw. The two halves are timed apart.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/app/MenuScript.h"
#include "game/app/window/PlayOptions.h"

namespace af {
class Renderer;
class SdlAudio;
class Object;
class PointerRouter;
class SdlInput;
class TouchSticks;
class UiRoot;
class Window;
}

namespace app {

class BattleRecording;
class GameRuntime;
class MenuPictures;
class MouseLook;
class TankIcons;
class PlayerControls;

struct FrameCost {
    double simulationSeconds = 0;  // the engine's frame: input, physics, AI, HUD logic, audio mix
    double drawingSeconds = 0;     // the renderer: scene, particles, canvases, the copy to the window
};

class PlaySession {
public:
    // Null, with a reason fit for the player, when there is no window or GL context to be had or
    // the game's data cannot be read.
    static std::unique_ptr<PlaySession> Open(const PlayOptions& options, std::string* error);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Puts the battle together behind the loading screen and plays its first frames. False
    // (and the reason) when the choice names nothing playable.
    bool StartBattle(const BattleChoice& choice, std::string* error);
    // One frame: the scripted step in a scripted run, else the wall clock (capped).
    void Frame();
    // Plays until the window closes (or the scripted frames are done, writing the screenshot).
    // Returns the process's exit code.
    int Run();
    // Opens the menu and plays from there (Run).
    int RunMenu();
    // Opens the menu and plays the script's steps at the scripted frame step; returns the exit
    // code (0 when every step was done).
    int RunScript(const std::vector<ScriptStep>& steps, const std::filesystem::path& script);

    // The last frame as PNG; false, with the reason, when it cannot be written whole.
    bool Screenshot(const std::filesystem::path& path, std::string* error) const;
    // Shows or hides the battle HUD's canvas (its logic runs on either way).
    void SetHudShown(bool shown);
    af::UiRoot* HudCanvas() const;

    GameRuntime& Runtime() { return *runtime; }
    af::Renderer& Renderer() { return *renderer; }
    af::Window& Window() { return *window; }
    app::MouseLook& Aim() { return *mouseLook; }
    const FrameCost& LastFrameCost() const { return cost; }
    const std::string& MapKey() const { return mapKey; }
    bool AudioOpen() const;
    // The menu's pictures drawn when the window opened.
    const MenuPictures* Pictures() const { return pictures.get(); }
    // The loading steps shown for the last battle, in order (for tests).
    const std::vector<std::string>& LoadingSteps() const { return loadingSteps; }
    // The recordings of the session's offline battles (null when it records none: a replay's).
    const BattleRecording* Recording() const { return recording.get(); }
    BattleRecording* Recording() { return recording.get(); }

private:
    explicit PlaySession(const PlayOptions& options);
    bool Init(std::string* error);
    void OnSceneLoaded();
    std::string ChooseMap(BattleChoice& choice);
    bool NavigationCached(const std::string& map) const;
    void WarmNavigation(const std::string& map, std::string* note);
    bool Back();
    af::Object* AdvertisementCard() const;
    void UpdatePointer();
    // An online battle: the multiplayer service, then the waiting screen.
    bool StartOnline(const BattleChoice& choice, std::string* error);
    bool Online() const { return options.choice.mode == GameMode::Multiplayer; }
    // Frames at the scripted step (a number of frames, a script) rather than the wall clock.
    bool FixedStep() const { return options.frames > 0 || options.scripted; }

    PlayOptions options;
    std::unique_ptr<af::Window> window;
    std::unique_ptr<af::Renderer> renderer;
    std::unique_ptr<PlayerControls> controls;
    std::unique_ptr<MouseLook> mouseLook;
    std::unique_ptr<TankIcons> icons;
    std::unique_ptr<GameRuntime> runtime;
    std::unique_ptr<af::SdlInput> sdlInput;
    std::unique_ptr<af::PointerRouter> router;
    std::unique_ptr<af::TouchSticks> sticks;
    std::unique_ptr<af::SdlAudio> audio;
    std::unique_ptr<MenuPictures> pictures;
    bool menuShown = false;
    bool picturesPending = true;
    std::unique_ptr<BattleRecording> recording;
    std::string mapKey;
    std::vector<std::string> loadingSteps;
    FrameCost cost;
    std::chrono::steady_clock::time_point lastFrame;
    bool firstFrame = true;
    bool firstBattleFrame = false;  // the next frame is the battle's first on screen
    bool hudShown = true;
    bool shadowsChosen = false;
};

} // namespace app
