#pragma once
// A script of menu steps, for tests and for anyone who wants to check a flow without tapping:
// `armorfall play --script FILE`. One step per line:
//
//   click NAME[|NAME...]               tap the first of them that is shown and can be tapped
//   wait SECONDS                       let the game run
//   until-visible NAME[|NAME...] [S]   run until one of them is shown and a frame has passed
//                                      (default 30 s)
//   until-scene NAME [S]               run until that scene has run a frame (default 60 s)
//   expect NAME TEXT                   a label shown at or under NAME contains TEXT
//   autopilot on|off                   the player's tank drives itself in the battles that follow
//   screenshot FILE.png                write the frame (refused without a window)
//   # a comment
//
// A NAME is a widget's object name, or a path of them from an ancestor down ("ShopBlock:Tiger/
// buyButton": the object named buyButton under the one named ShopBlock:Tiger); a name with a
// space in it is written in double quotes where more follows it ("until-visible" and "expect").
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptStep {
    enum class Kind { Click, Wait, UntilVisible, UntilScene, Expect, Autopilot, Screenshot };
    Kind kind = Kind::Wait;
    int line = 0;
    std::vector<std::string> names;  // Click, UntilVisible, Expect (one), UntilScene (one)
    std::string text;                // Expect: the text; Screenshot: the file
    double seconds = 0;              // Wait; the time-out of the two waits
    bool on = false;                 // Autopilot
};

inline constexpr double DefaultVisibleTimeout = 30;
inline constexpr double DefaultSceneTimeout = 60;

// The steps of a script; throws ScriptError ("line 4: wait needs a number of seconds, got 'x'").
std::vector<ScriptStep> ParseScript(std::istream& in);
// The same from a file; throws ScriptError when it cannot be read.
std::vector<ScriptStep> ParseScriptFile(const std::filesystem::path& file);

// The step as it was written, for progress lines and messages.
std::string Describe(const ScriptStep& step);

} // namespace app
