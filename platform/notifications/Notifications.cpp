/*
 * Keeps one reminder, under three preference keys or in `memory` when there is no store, and hands
 * it to a notifier once its due second has come. Send fills the slot, Pending reads it back, and
 * FrameStart calls ShowIfDue at intervals, which clears the slot through Forget. The desktop
 * notifier runs as a child process, listed in `children` until ReapFinished collects its exit.
 */
#include "platform/notifications/Notifications.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"

extern char** environ;

namespace af {
namespace {

// Cut to at most `limit` bytes without splitting a UTF-8 character.
std::string Bounded(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte dropped; while it is a continuation byte the cut would fall
    // inside a character, so it moves back. With limit 512 and a three-byte character in bytes 510
    // to 512, the text ends up 510 bytes long.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::optional<std::int64_t> ParseSeconds(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that does not fit, so `stop` must reach the end:
    // "12x" is refused, as is a number too large for 64 bits.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

Notifications::Notifications(Engine& e, Prefs* store, Notifier show, Clock now)
    : engine(e), prefs(store), notifier(std::move(show)), clock(std::move(now)) {
    if (!clock) clock = SystemSeconds;
    if (!notifier)
        notifier = [this](const std::string& title, const std::string& message) { return DesktopNotify(title, message); };
}

Notifications::~Notifications() {
    // A notifier still running is left to finish; its exit is collected by the system.
    ReapFinished();
}

void Notifications::Send(const LocalNotification& n) {
    Scheduled s{Bounded(n.title, MaxText), Bounded(n.message, MaxText), clock() + std::max(n.delay, 0)};
    if (!prefs) {
        memory = s;
        return;
    }
    // The due time goes in last and Forget removes it first, because Pending takes that key as the
    // sign that a reminder exists.
    prefs->SetString(TitleKey, s.title);
    prefs->SetString(MessageKey, s.message);
    prefs->SetString(DueKey, std::to_string(s.due));
}

std::optional<Notifications::Scheduled> Notifications::Pending() const {
    if (!prefs) return memory;
    if (!prefs->HasKey(DueKey)) return std::nullopt;
    const std::optional<std::int64_t> due = ParseSeconds(prefs->GetString(DueKey));
    if (!due) return std::nullopt;
    return Scheduled{prefs->GetString(TitleKey), prefs->GetString(MessageKey), *due};
}

void Notifications::Forget() {
    if (!prefs) {
        memory.reset();
        return;
    }
    prefs->DeleteKey(DueKey);
    prefs->DeleteKey(TitleKey);
    prefs->DeleteKey(MessageKey);
}

bool Notifications::ShowIfDue() {
    const std::optional<Scheduled> due = Pending();
    if (!due) {
        // A due time that is not a number never falls due: drop it rather than read it forever.
        if (prefs && prefs->HasKey(DueKey)) {
            Log::Warning("notifications: the scheduled reminder has no readable due time; dropped");
            Forget();
        }
        return false;
    }
    if (due->due > clock()) return false;
    // Once per due time, even if the store cannot forget it.
    if (lastShownDue && *lastShownDue == due->due) return false;
    lastShownDue = due->due;
    const bool shown = notifier(due->title, due->message);
    // Forgotten even when the notifier returned false, so a failed reminder is not tried again.
    Forget();
    return shown;
}

void Notifications::FrameStart(Engine&) {
    ReapFinished();
    // Real time paces the looks, while `clock` decides what is due. nextCheck starts at 0, so the
    // first frame looks at once and finds a reminder left by an earlier run.
    const double now = engine.time.realtimeSinceStartup;
    if (now < nextCheck) return;
    nextCheck = now + CheckInterval;
    ShowIfDue();
}

bool Notifications::DesktopNotify(const std::string& title, const std::string& message) {
    // "--" ends the options, so a title that starts with '-' is shown, not read as an option.
    std::vector<char*> argv = {const_cast<char*>("notify-send"), const_cast<char*>("--app-name=Armorfall"),
                               const_cast<char*>("--"), const_cast<char*>(title.c_str()),
                               const_cast<char*>(message.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why strerror gets `failed` and not
    // errno.
    const int failed = posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        if (!reportedNoNotifier)
            Log::Info(std::string("notifications: no desktop notifier (notify-send: ") + std::strerror(failed) +
                      "); the reminder is not shown");
        reportedNoNotifier = true;
        return false;
    }
    children.push_back(pid);
    return true;
}

void Notifications::ReapFinished() {
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        // WNOHANG gives 0 while the child runs, so it stays listed and the frame does not wait.
        // ECHILD means there is no such child left to collect.
        const pid_t done = waitpid(*it, &status, WNOHANG);
        if (done == *it || (done < 0 && errno == ECHILD))
            it = children.erase(it);
        else
            ++it;
    }
}

} // namespace af
