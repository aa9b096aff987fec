#pragma once
// A download that a routine waits on: `co_await request.Wait();`. It belongs to the routine's
// frame, so when the routine stops (its object deactivated or destroyed, a scene change) the
// request is cancelled and its result never delivered.
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/web/WebClient.h"

namespace Vex::Utils {

class WebRequest {
public:
    static WebRequest Text(af::WebClient& web, const std::string& url, std::size_t maxBytes = 0);
    static WebRequest Picture(af::WebClient& web, const std::string& url);
    WebRequest(WebRequest&& other) noexcept;
    WebRequest& operator=(WebRequest&&) = delete;
    WebRequest(const WebRequest&) = delete;
    ~WebRequest();

    bool Done() const { return state->done; }
    af::WaitUntil Wait() const;
    const af::WebResponse& Response() const { return state->response; }
    const std::optional<af::WebPicture>& PictureResult() const { return state->picture; }

private:
    struct State {
        bool done = false;
        af::WebResponse response;
        std::optional<af::WebPicture> picture;
    };
    WebRequest(af::WebClient& web) : web(&web), state(std::make_shared<State>()) {}
    af::WebClient* web;
    std::shared_ptr<State> state;
    af::WebClient::RequestId id = 0;
};

} // namespace Vex::Utils
