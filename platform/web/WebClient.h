#pragma once
// HTTP and HTTPS GET of texts and pictures for the game's online extras (network time, the
// promotion list and its banner pictures). A service of the engine: requests are handed to a
// worker thread of the client's own, which does every DNS look-up, connection and transfer; the
// result comes back as a task on the engine's main-thread queue, so callbacks run on the main
// thread during the frame's queue drain, never inside the call that asked. Nothing here blocks
// the main thread on the network.
//
// Every request is bounded by WebSettings: time-outs, a byte limit (a longer answer is cut off
// and reported as an error), a redirect limit, http and https only (an https request follows
// only https redirects), certificate and host-name checks always on. An HTTP status of 400 or
// more is an error too. A cancelled request's callback is never called, nor are any once the
// client is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/PictureDecode.h"
#include "platform/web/WebSettings.h"

namespace af {

class Engine;

struct WebResponse {
    std::string url;    // as asked
    std::string error;  // empty when the request succeeded
    long status = 0;    // HTTP status of the last answer, 0 when none came
    std::string body;   // the text (empty for pictures and failures)
    bool Succeeded() const { return error.empty(); }
};

class WebClient {
public:
    using RequestId = std::uint64_t;  // 0 is never a request
    using TextDone = std::function<void(const WebResponse&)>;
    // `picture` is set exactly when the download succeeded and decoded.
    using PictureDone = std::function<void(const WebResponse&, const std::optional<WebPicture>& picture)>;

    WebClient(Engine& engine, WebSettings settings = {});
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The callback runs on the main thread once the request ends, successfully or not. A
    // request refused before it starts (a bad address, too many requests) also reports through
    // the callback, on the next drain. `maxBytes` 0 means the settings' text limit.
    RequestId GetText(const std::string& url, TextDone done, std::size_t maxBytes = 0);
    RequestId GetPicture(const std::string& url, PictureDone done);
    // The callback of a request still running is dropped; false when there was none.
    bool Cancel(RequestId id);
    // Requests whose callback has not run yet.
    std::size_t Pending() const;

    const WebSettings& Settings() const;

    // http:// or https:// with a host, no spaces or control characters.
    static bool IsFetchableUrl(const std::string& url);

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

} // namespace af
