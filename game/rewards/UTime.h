#pragma once
// Network time: asks the build's time endpoint for the current date and time over HTTP(S).
// One instance per scene, made on first use as an object "UTime" that a scene change removes;
// requests in flight die with it and their callbacks are never called. The download runs on
// the web client's worker; the callbacks run on the main thread. Without a web client or a
// configured endpoint every request fails with a message, on the next frame.
#include <functional>
#include <optional>
#include <string>

#include "game/rewards/PlayerPrefsEx.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/web/WebClient.h"

namespace Assets::UTime {

class UTime : public af::Component {
public:
    using TimeCallback = std::function<void(bool success, const std::string& error, Vex::Utils::DateTime time)>;

    static inline const af::PerRun<UTime> _instance{};
    // The live instance, made (object "UTime") when there is none.
    static UTime& Instance(af::Engine& engine);

    // The endpoint's address, from the build's settings at creation.
    std::string TimeServer;

    void GetUtcTimeAsync(TimeCallback callback);
    void HasConnection(std::function<void(bool connected)> callback);
    void Download(const std::string& url, std::function<void(const af::WebResponse&)> callback);

    // The endpoint's text as UTC: "YYYY-MM-DDTHH:MM:SS" with an optional fraction of a second
    // and an optional "Z" or "+HH:MM"/"-HH:MM" offset (no offset means UTC), or one of the
    // forms the preferences read. Surrounding white space is ignored.
    static std::optional<Vex::Utils::DateTime> ParseNetworkTime(std::string_view text);

protected:
    void OnCreate() override;
    void OnDestroyed() override;

private:
    af::Routine DownloadRoutine(std::string url, std::function<void(const af::WebResponse&)> callback);
};

} // namespace Assets::UTime
