// armorfall: the game and its command-line tools. Without a command it opens the game's menu
// in a window when there is a display, and prints its help otherwise.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "AppPaths.h"
#include "PlayCommand.h"
#include "ProfileCommand.h"
#include "ReplayCommand.h"
#include "game/lab/LabCommand.h"
#include "SimCommand.h"
#include "platform/engine/App.h"

// The whole command tree is built first and parsed once. The first command found parsed then runs,
// and its return value becomes the exit code.
int main(int argc, char** argv) {
    CLI::App cli{"Armorfall: third-person WWII tank battles", "armorfall"};
    cli.set_version_flag("--version", std::string("armorfall ") + af::App::Version);
    // At most one command per run. None at all is accepted too, and falls through to the end of
    // main.
    cli.require_subcommand(0, 1);

    // The options write into these strings during the parse, so they must outlive it. show and
    // clear can share them because a run takes only one of the two.
    std::string dataDir, assetDir;
    auto addFolders = [&](CLI::App* cmd) {
        cmd->add_option("--data-dir", dataDir, "Folder of the save file and preferences")
            ->capture_default_str();
        cmd->add_option("--assets", assetDir, app::AssetOptionHelp);
    };

    CLI::App* profile = cli.add_subcommand("profile", "Show or clear the player's progress");
    // A bare `profile` is a parse error; it needs show or clear.
    profile->require_subcommand(1);
    CLI::App* show = profile->add_subcommand("show", "Print the progress record as JSON");
    CLI::App* clear = profile->add_subcommand("clear", "Delete all stored data except the gold");
    addFolders(show);
    addFolders(clear);

    app::SimCommandLine sim(cli);

    app::PlayCommandLine play(cli);
    app::ReplayCommandLine replay(cli);
    lab::LabCommandLine labCommand(cli);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests arrive here as well: CLI11 throws them as ParseError, and exit
        // prints the text and returns 0 for them.
        return cli.exit(e);
    }

    if (show->parsed()) return app::ProfileShow(app::DataFolder(dataDir), app::AssetFolder(assetDir));
    if (clear->parsed()) return app::ProfileClear(app::DataFolder(dataDir), app::AssetFolder(assetDir));

    if (sim.Parsed()) return sim.Run();

    if (play.Parsed()) return play.Run();
    if (replay.Parsed()) return replay.Run();
    if (labCommand.Parsed()) return labCommand.Run();

#ifdef ARMORFALL_PLAY_WINDOW
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return value && *value;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return play.Run();
#endif
    std::cout << cli.help();
    return 0;
}
