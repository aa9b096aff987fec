#pragma once
// `armorfall replay FILE`: plays a recorded battle again, in the window (with its viewer's
// pause, speed and cameras) or, with --headless, as the sim does, and checks that it ends in the
// recorded state. A file that cannot be read, another build's file and a battle that comes out
// differently all exit non-zero and say why.
#include <string>

namespace CLI {
class App;
}

namespace app {

class ReplayCommandLine {
public:
    explicit ReplayCommandLine(CLI::App& cli);
    bool Parsed() const;
    int Run();

private:
    int RunHeadless();
    int PrintInfo();

    CLI::App* command = nullptr;
    std::string file;
    bool headless = false;
    bool info = false;
    bool json = false;
    bool quiet = false;
    std::string navCacheDir, assetDir;
    int width = 1280, height = 720;
    double speed = 1;
    long frames = 0;
    std::string screenshot;
    bool noSound = false;
};

} // namespace app
