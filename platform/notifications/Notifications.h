#pragma once
// The local-notifications layer: one scheduled reminder that outlives the run. Send schedules a
// notification (each new one replaces the last); the schedule is kept in the preference store,
// so a reminder sent today is still there tomorrow. When the scheduled one falls due while the
// game runs (looked at about once a second of real time) or at the next start after it fell
// due, it is shown through the notifier and forgotten: each due time is shown at most once.
//
// On the desktop the notifier is the system's, `notify-send`, started without a shell and not
// waited for; where there is none nothing is shown. Tests give their own notifier and clock.
// An engine service (Engine::AddService<Notifications>(prefs)); the game's holder is
// Vex_Notifications.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/engine/Engine.h"
#include "platform/notifications/LocalNotification.h"

namespace af {

class Prefs;

class Notifications : public EngineSystem {
public:
    // Seconds since the epoch.
    using Clock = std::function<std::int64_t()>;
    // Shows one notification now; false when it could not be shown (no notifier).
    using Notifier = std::function<bool(const std::string& title, const std::string& message)>;

    // The preference keys of the schedule.
    static constexpr const char* TitleKey = "notification.title";
    static constexpr const char* MessageKey = "notification.message";
    static constexpr const char* DueKey = "notification.due";
    // Longer texts are cut to this many bytes (at a character boundary) before they are stored.
    static constexpr std::size_t MaxText = 512;
    // Real seconds between two looks at the schedule while the game runs.
    static constexpr double CheckInterval = 1.0;

    struct Scheduled {
        std::string title;
        std::string message;
        std::int64_t due = 0;  // seconds since the epoch
    };

    // `prefs` may be null: the schedule then lasts only as long as the run. Without a notifier
    // the desktop's is used; without a clock, the system clock.
    Notifications(Engine& engine, Prefs* prefs, Notifier notifier = {}, Clock clock = {});
    ~Notifications() override;
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    // Schedules `notification` `delay` seconds from now, replacing the one scheduled before.
    void Send(const LocalNotification& notification);
    // The notification waiting to be shown, if any.
    std::optional<Scheduled> Pending() const;
    // Shows the scheduled notification if it is due, and forgets it; true when one was shown.
    bool ShowIfDue();

    void FrameStart(Engine& engine) override;

    // Starts `notify-send` with the two texts; false when it cannot be started.
    bool DesktopNotify(const std::string& title, const std::string& message);

private:
    void Forget();
    void ReapFinished();

    Engine& engine;
    Prefs* prefs;
    Notifier notifier;
    Clock clock;
    std::optional<Scheduled> memory;           // the schedule when there is no store
    std::optional<std::int64_t> lastShownDue;  // guards against showing a due time twice
    double nextCheck = 0;                      // engine real time of the next look
    std::vector<pid_t> children;               // notifier processes not yet reaped
    bool reportedNoNotifier = false;
};

} // namespace af
