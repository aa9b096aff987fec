/*
 * Fetches the time endpoint's text and turns it into a UTC DateTime. GetUtcTimeAsync and
 * HasConnection both go through Download on the live instance, which starts DownloadRoutine; the
 * routine waits for the response and hands it to the caller's callback. For the time, the body
 * then passes through ParseNetworkTime, and a failure of either step reaches the callback as
 * success = false with a message.
 */
#include "game/rewards/UTime.h"

#include <algorithm>
#include <cctype>

#include "game/rewards/WebEndpoints.h"
#include "game/rewards/WebRequest.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"

namespace Assets::UTime {
namespace {

using Vex::Utils::DateTime;

std::string_view Trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// Empty text is refused explicitly, because all_of is true for an empty range. ParseNetworkTime
// needs a true result before it calls stoi, which throws on text without a number.
bool Digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

UTime& UTime::Instance(af::Engine& engine) {
    if (UTime* live = _instance(engine); live && !live->IsDestroyed()) return *live;
    return *engine.CreateObject("UTime")->AddComponent<UTime>();
}

void UTime::OnCreate() {
    _instance.Set(GetEngine(), this);
    // Without the service TimeServer stays empty, and DownloadRoutine then answers with an error
    // instead of sending a request.
    if (const auto* endpoints = GetEngine().Service<Vex::Utils::WebEndpoints>()) TimeServer = endpoints->timeServer;
}

void UTime::OnDestroyed() { _instance.Clear(GetEngine(), this); }

std::optional<DateTime> UTime::ParseNetworkTime(std::string_view text) {
    text = Trim(text);
    if (text.size() > 64) return std::nullopt;
    std::chrono::seconds offset{0};
    std::string core(text);
    if (!core.empty() && (core.back() == 'Z' || core.back() == 'z')) {
        core.pop_back();
    } else if (core.size() > 19 && (core[core.size() - 6] == '+' || core[core.size() - 6] == '-') &&
               core[core.size() - 3] == ':') {
        const std::string hh = core.substr(core.size() - 5, 2), mm = core.substr(core.size() - 2);
        if (!Digits(hh) || !Digits(mm) || std::stoi(hh) > 23 || std::stoi(mm) > 59) return std::nullopt;
        offset = std::chrono::hours{std::stoi(hh)} + std::chrono::minutes{std::stoi(mm)};
        if (core[core.size() - 6] == '-') offset = -offset;
        core.resize(core.size() - 6);
    }
    // A fraction of a second after "HH:MM:SS" is dropped.
    if (core.size() > 20 && core[19] == '.' && Digits(std::string_view(core).substr(20))) core.resize(19);
    auto value = Vex::Utils::PlayerPrefsEx::ParseDateTime(core);
    if (!value) return std::nullopt;
    // The written time minus its offset is UTC: 12:00:00+02:00 gives 10:00:00, and 12:00:00-02:00
    // gives 14:00:00.
    return *value - offset;
}

void UTime::Download(const std::string& url, std::function<void(const af::WebResponse&)> callback) {
    StartRoutine(DownloadRoutine(url, std::move(callback)));
}

// Both parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the routine is suspended.
af::Routine UTime::DownloadRoutine(std::string url, std::function<void(const af::WebResponse&)> callback) {
    af::WebClient* web = GetEngine().Service<af::WebClient>();
    if (!web || url.empty()) {
        co_await af::NextFrame();  // callers always hear back from a later frame
        af::WebResponse r;
        r.url = url;
        r.error = url.empty() ? "no network-time address is configured" : "this run has no web client";
        if (callback) callback(r);
        co_return;
    }
    Vex::Utils::WebRequest request = Vex::Utils::WebRequest::Text(*web, url, 4096);
    co_await request.Wait();
    if (callback) callback(request.Response());
}

void UTime::GetUtcTimeAsync(TimeCallback callback) {
    af::Log::Info("Requesting network time from: " + TimeServer);
    Instance(GetEngine()).Download(TimeServer, [callback](const af::WebResponse& r) {
        if (!callback) return;
        if (!r.Succeeded()) return callback(false, r.error, Vex::Utils::MinDateTime);
        if (auto time = ParseNetworkTime(r.body)) return callback(true, std::string(), *time);
        std::string shown = r.body.substr(0, 40);
        callback(false, "the network time cannot be read from \"" + shown + "\"", Vex::Utils::MinDateTime);
    });
}

void UTime::HasConnection(std::function<void(bool)> callback) {
    // Only the request's success counts here; the body is not parsed, so an answer that
    // GetUtcTimeAsync would refuse still reports a connection.
    Instance(GetEngine()).Download(TimeServer, [callback](const af::WebResponse& r) {
        if (callback) callback(r.Succeeded());
    });
}

} // namespace Assets::UTime
