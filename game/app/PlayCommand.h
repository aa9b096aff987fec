#pragma once
// `armorfall play`: the game in a window, straight into a battle. Its options are read here in
// every build; the window itself comes from af_play, which only the windowed build links. A
// build without it says so and points at `armorfall sim` for battles without a window.
#include <string>

namespace CLI {
class App;
}

namespace app {

struct PlayOptions;

class PlayCommandLine {
public:
    explicit PlayCommandLine(CLI::App& cli);
    ~PlayCommandLine();
    bool Parsed() const;
    int Run();

private:
    CLI::App* command = nullptr;
    struct Values;
    Values* values = nullptr;
};

} // namespace app
