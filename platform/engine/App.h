#pragma once
// What the game knows of the application around it: its data folder, build kind, identity,
// and the few things it may ask of the operating system.
#include <filesystem>
#include <functional>
#include <string>

namespace af {

class App {
public:
    static constexpr const char* Identifier = "com.armorfall.game";
    static constexpr const char* Version = "1.0";

    // $XDG_DATA_HOME/armorfall, else ~/.local/share/armorfall; created on first use.
    static std::filesystem::path DefaultDataFolder();

    std::filesystem::path persistentDataPath;
    // Creates the data folder if needed; false (and a logged error) when it cannot be made.
    bool EnsureDataFolder() const;
#ifdef ARMORFALL_DEVELOPMENT_BUILD
    bool isDevelopmentBuild = true;
#else
    bool isDevelopmentBuild = false;
#endif

    // Opens an address in the system's browser or store. Only http, https and market addresses
    // are opened, through a process spawn without a shell; returns false for anything else.
    bool OpenURL(const std::string& url);
    static bool IsOpenableURL(const std::string& url);
    // Tests and headless runs replace the opener (the default spawns xdg-open).
    std::function<bool(const std::string&)> urlOpener;
};

} // namespace af
