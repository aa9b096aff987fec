/*
 * Starts a download and keeps its outcome in a State shared with the client's callback and the
 * wait condition, so neither depends on where the WebRequest object has been moved. Destroying an
 * unfinished request cancels it.
 */
#include "game/rewards/WebRequest.h"

namespace Vex::Utils {

WebRequest WebRequest::Text(af::WebClient& web, const std::string& url, std::size_t maxBytes) {
    WebRequest r(web);
    r.id = web.GetText(url, [s = r.state](const af::WebResponse& response) {
        s->response = response;
        s->done = true;
    }, maxBytes);
    return r;
}

WebRequest WebRequest::Picture(af::WebClient& web, const std::string& url) {
    WebRequest r(web);
    r.id = web.GetPicture(url, [s = r.state](const af::WebResponse& response, const std::optional<af::WebPicture>& p) {
        s->response = response;
        s->picture = p;
        s->done = true;
    });
    return r;
}

WebRequest::WebRequest(WebRequest&& other) noexcept : web(other.web), state(std::move(other.state)), id(other.id) {
    // The moved-from object must not cancel the download in its destructor; id 0 marks that it has
    // none.
    other.id = 0;
}

WebRequest::~WebRequest() {
    if (id != 0 && state && !state->done) web->Cancel(id);
}

af::WaitUntil WebRequest::Wait() const {
    return af::WaitUntil([s = state] { return s->done; });
}

} // namespace Vex::Utils
