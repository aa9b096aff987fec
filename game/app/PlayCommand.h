#pragma once
// `armorfall play`: the game in a window, straight into a battle. Its options are read and
// checked here in every build, before any window opens (the battle's options as `sim` checks
// them, BattleOptions.h); the window itself comes from af_play, which only the windowed build
// links. With --headless it plays the same battle without a window, as `armorfall sim` does.
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace app {

struct BattleChoice;

class PlayCommandLine {
public:
    explicit PlayCommandLine(CLI::App& cli);
    ~PlayCommandLine();
    bool Parsed() const;
    int Run();

private:
    int RunHeadless(const BattleChoice& choice, std::uint64_t seed) const;

    CLI::App* command = nullptr;
    struct Values;
    Values* values = nullptr;
};

} // namespace app
