/*
 * Picks the per-user data folder, creates it on request, and hands addresses to the desktop's
 * opener. OpenURL puts an address through IsOpenableURL before either `urlOpener` or a spawned
 * xdg-open sees it, so a replaced opener gets the same filter.
 */
#include "App.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "Log.h"

extern char** environ;

namespace af {

std::filesystem::path App::DefaultDataFolder() {
    namespace fs = std::filesystem;
    fs::path base;
    // An empty variable counts as unset and falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "share";
    } else {
        base = fs::temp_directory_path();
    }
    return base / "armorfall";
}

bool App::EnsureDataFolder() const {
    // With an error_code, failure is reported here instead of thrown; a folder that already exists
    // is no error.
    std::error_code ec;
    std::filesystem::create_directories(persistentDataPath, ec);
    if (ec) {
        Log::Error("cannot create the data folder " + persistentDataPath.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool App::IsOpenableURL(const std::string& url) {
    auto hasScheme = [&](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!(hasScheme("http://") || hasScheme("https://") || hasScheme("market://"))) return false;
    // No control characters or spaces: nothing that a receiving program could read as options.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool App::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        Log::Warning("refused to open an address that is not http, https or market");
        return false;
    }
    if (urlOpener) return urlOpener(url);
    // "--" is not understood by xdg-open; the address cannot start with '-' (checked above).
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Warning("could not start xdg-open to open an address");
        return false;
    }
    // Reap it without blocking the frame for long: xdg-open returns at once.
    int status = 0;
    waitpid(pid, &status, 0);
    // True only for a normal exit with code 0; a child ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace af
