#pragma once
// Plays a menu script (MenuScript.h) against a running game, frame by frame: finds widgets by
// their names on every canvas, taps buttons as a player would (only shown and tappable ones,
// and only where nothing on top, such as a panel, would take the tap),
// waits on the game's clock, and waits out an advertisement that covers the screen before it
// taps or looks at anything, closing it the way a player would. The window's session and the
// headless run are its two hosts.
#include <iosfwd>
#include <string>
#include <vector>

#include "game/app/MenuScript.h"

namespace af {
class Engine;
class Object;
}

namespace app {

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual af::Engine& Engine() = 0;
    // Runs one frame (and draws it, when there is a window).
    virtual void Frame() = 0;
    // False without a window: a screenshot step is then refused and the script goes on.
    virtual bool Draws() const = 0;
    // Writes the last frame; false, with the reason, when it cannot.
    virtual bool Screenshot(const std::string& file, std::string* why) = 0;
};

struct ScriptResult {
    bool ok = true;
    int line = 0;           // the step that failed
    std::string message;    // what went wrong
    int refusedScreenshots = 0;
};

// Every widget object whose name, and its ancestors' names, match `path` ("A/B": an object
// named B under one named A), on every canvas, shown or not, the topmost first (the reverse of
// the drawing order), so a tap goes where a player's would.
std::vector<af::Object*> FindWidgets(af::Engine& engine, const std::string& path);
// Shown: active, on an enabled canvas, and not faded out.
bool IsShown(const af::Object& object);
// Gives the player's tank of the running battle the autopilot (the tutorial's its own pilot),
// once.
void EngageAutopilot(af::Engine& engine);

class ScriptRunner {
public:
    // A frame run while an advertisement covers the screen counts towards this many seconds
    // before the runner taps its close button.
    static constexpr double AdvertisementPatience = 30;

    ScriptRunner(ScriptHost& host, std::ostream* progress);
    // The state of "autopilot" before the first step.
    void SetAutopilot(bool on) { autopilot = on; }
    ScriptResult Run(const std::vector<ScriptStep>& steps);

private:
    // Each returns an empty string when the step was done, or why not.
    std::string Do(const ScriptStep& step);
    std::string Click(const ScriptStep& step);
    std::string Expect(const ScriptStep& step);
    std::string RunFor(double seconds);
    std::string Until(const ScriptStep& step, bool scene);
    std::string ClearAdvertisements();
    void Frame();
    double Now() const;

    ScriptHost& host;
    std::ostream* progress;
    bool autopilot = false;
    int refused = 0;
};

} // namespace app
