/*
 * Runs downloads on one worker thread that drives a curl multi handle, and hands results back
 * through the engine's queue. Ask records the callback in `pending` and puts a Job in `inbox`; Run
 * turns each Job into a Transfer, and Finish makes the response and posts it; Deliver then looks
 * the callback up again on the main thread. Callbacks never leave the main thread: the worker
 * knows a request by its id alone. The mutex guards just `inbox`, `cancelled` and `stopping`, and
 * each change to them is followed by a wakeup so that the worker sees it at once.
 */
#include "platform/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace af {
namespace {

enum class Kind { Text, Picture };

// A `maxBytes` of 0 stands for the settings' limit for the kind, filled in by Prepare.
struct Job {
    WebClient::RequestId id;
    std::string url;
    Kind kind;
    std::size_t maxBytes;
};

// Curl holds pointers to this object and to its `errors` buffer, so it must stay at one address
// until Release has cleaned up the handle. Run keeps it behind a unique_ptr for that reason.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errors[CURL_ERROR_SIZE] = {};
};

// Curl calls this for each piece of the body. With a limit of 10 and 6 bytes held, a piece of 4 is
// kept and a piece of 5 ends the transfer; curl then reports CURLE_WRITE_ERROR, and `tooLarge`
// lets Reason tell this case from other write errors.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->job.maxBytes) {
        t->tooLarge = true;
        return 0;  // anything but n ends the transfer
    }
    t->body.append(data, n);
    return n;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::once_flag curlReady;

} // namespace

// Must be owned by a shared_ptr, as the constructor of WebClient arranges: Post takes a weak_ptr
// to it, which would otherwise be empty and lose every result.
struct WebClient::Impl : std::enable_shared_from_this<Impl> {
    using Callback = std::variant<TextDone, PictureDone>;

    Impl(Engine& engine, const WebSettings& s) : engine(engine), settings(s.Clamped()) {}

    Engine& engine;
    // Const after construction, so the worker reads it without the lock.
    const WebSettings settings;

    // Main thread only.
    std::map<RequestId, Callback> pending;
    RequestId lastId = 0;

    // Shared with the worker.
    std::mutex mutex;
    std::deque<Job> inbox;
    std::vector<RequestId> cancelled;
    bool stopping = false;
    // Set before the worker starts and cleaned up after it has ended. In between the main thread
    // may only call curl_multi_wakeup on it, the one multi call libcurl allows from another
    // thread.
    CURLM* multi = nullptr;
    std::thread worker;

    RequestId Ask(const std::string& url, Kind kind, std::size_t maxBytes, Callback done) {
        const RequestId id = ++lastId;
        // Recorded before the checks, because a refusal is delivered the same way as a result and
        // Deliver needs to find the callback.
        pending.emplace(id, std::move(done));
        if (!IsFetchableUrl(url)) {
            Refuse(id, url, "not an http or https address");
        } else if (pending.size() > static_cast<std::size_t>(settings.maxRequests)) {
            Refuse(id, url, "too many downloads at once (" + std::to_string(settings.maxRequests) + ")");
        } else {
            {
                std::lock_guard lock(mutex);
                inbox.push_back(Job{id, url, kind, maxBytes});
            }
            curl_multi_wakeup(multi);
        }
        return id;
    }

    void Refuse(RequestId id, const std::string& url, const std::string& why) {
        WebResponse r;
        r.url = url;
        r.error = why;
        Post(id, std::move(r), std::nullopt);
    }

    // Called from both threads. The task holds a weak_ptr, so a result still queued when the
    // client goes away does nothing.
    void Post(RequestId id, WebResponse response, std::optional<WebPicture> picture) {
        std::weak_ptr<Impl> self = weak_from_this();
        engine.queue.Post([self, id, response = std::move(response), picture = std::move(picture)] {
            // `live` keeps the Impl alive during the call, so a handler may destroy the client.
            if (auto live = self.lock()) live->Deliver(id, response, picture);
        });
    }

    void Deliver(RequestId id, const WebResponse& response, const std::optional<WebPicture>& picture) {
        auto found = pending.find(id);
        if (found == pending.end()) return;  // cancelled
        // Moved out and erased before the call, so a handler can start or cancel requests without
        // disturbing this entry, and Pending no longer counts it.
        Callback done = std::move(found->second);
        pending.erase(found);
        engine.Guarded("web: the handler of " + response.url, [&] {
            if (auto* text = std::get_if<TextDone>(&done)) {
                if (*text) (*text)(response);
            } else if (auto* pic = std::get_if<PictureDone>(&done); pic && *pic) {
                (*pic)(response, picture);
            }
        });
    }

    // ---- worker thread

    void Run() {
        // Keyed by the easy handle, which is what curl's messages name a transfer by.
        std::map<CURL*, std::unique_ptr<Transfer>> active;
        for (;;) {
            std::deque<Job> jobs;
            std::vector<RequestId> drop;
            {
                std::lock_guard lock(mutex);
                // Jobs still in `inbox` are dropped here without a response.
                if (stopping) break;
                // Both lists are taken under one lock, and new jobs are started before
                // cancellations are applied. A request asked for and cancelled between two rounds
                // is therefore found in `active` and stopped.
                jobs.swap(inbox);
                drop.swap(cancelled);
            }
            for (Job& job : jobs) {
                auto t = std::make_unique<Transfer>();
                t->job = std::move(job);
                if (!Prepare(*t)) {
                    Post(t->job.id, Failure(*t, "the download could not be set up"), std::nullopt);
                    continue;
                }
                curl_multi_add_handle(multi, t->easy);
                active.emplace(t->easy, std::move(t));
            }
            // An id that is not found belongs to a transfer that has already ended; Deliver
            // discards its result, since Cancel took the callback away.
            for (RequestId id : drop)
                for (auto it = active.begin(); it != active.end(); ++it)
                    if (it->second->job.id == id) {
                        Release(*it->second);
                        active.erase(it);
                        break;
                    }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                auto it = active.find(message->easy_handle);
                if (it == active.end()) continue;
                // The result code is read before Release, because removing the handle from the
                // multi makes `message` invalid.
                Finish(*it->second, message->data.result);
                Release(*it->second);
                active.erase(it);
            }
            // Sleeps until there is network activity, a wakeup, or a second has passed. A wakeup
            // sent while the worker is busy makes the next poll return at once, so it is not lost.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Removes the transfers still under way, so that the destructor can clean up a multi
        // handle with nothing attached.
        for (auto& [easy, t] : active) Release(*t);
    }

    bool Prepare(Transfer& t) {
        t.easy = curl_easy_init();
        if (!t.easy) return false;
        if (t.job.maxBytes == 0)
            t.job.maxBytes = t.job.kind == Kind::Picture ? settings.maxPictureBytes : settings.maxTextBytes;
        const bool secure = StartsWithNoCase(t.job.url, "https://");
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.job.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // An https download never continues over plain http.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(settings.maxRedirects));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutSeconds * 1000));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeoutSeconds * 1000));
        // Stops early when the server declares a size above the limit; Collect catches answers
        // that declare none.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.job.maxBytes));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, settings.caFile.c_str());
            // Without this a default directory of authorities could still be accepted beside
            // `caFile`.
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        // Loopback never goes through a proxy from the environment.
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        // Keeps curl from using signals for its time-outs, which does not suit a process with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errors);
        return true;
    }

    // Must run before the Transfer is destroyed. Clearing `easy` makes a second call harmless.
    void Release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    WebResponse Failure(const Transfer& t, std::string why) const {
        WebResponse r;
        r.url = t.job.url;
        r.error = std::move(why);
        return r;
    }

    std::string Reason(const Transfer& t, CURLcode code) const {
        // Curl's buffer has the more specific text but may stay empty; the general text for the
        // code then stands in.
        const std::string detail = t.errors[0] ? std::string(t.errors) : std::string(curl_easy_strerror(code));
        switch (code) {
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                return "the answer is larger than " + std::to_string(t.job.maxBytes) + " bytes";
            return detail;
        case CURLE_OPERATION_TIMEDOUT: return "timed out: " + detail;
        case CURLE_TOO_MANY_REDIRECTS:
            return "more than " + std::to_string(settings.maxRedirects) + " redirects";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR: return "the server's certificate was not accepted: " + detail;
        case CURLE_UNSUPPORTED_PROTOCOL: return "redirected to an address of another kind: " + detail;
        default: return detail;
        }
    }

    // Runs before Release, since the status is read from the handle. The first error found wins,
    // and `body` and `picture` are filled only without one. Decoding here keeps its cost off the
    // main thread.
    void Finish(Transfer& t, CURLcode code) {
        WebResponse r;
        r.url = t.job.url;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        if (code != CURLE_OK) {
            r.error = Reason(t, code);
        } else if (r.status >= 400) {
            r.error = "the server answered HTTP " + std::to_string(r.status);
        }
        std::optional<WebPicture> picture;
        if (r.error.empty()) {
            if (t.job.kind == Kind::Picture) {
                std::string why;
                picture = DecodePicture(t.body, settings.maxPictureSide, &why);
                if (!picture) r.error = why;
            } else {
                r.body = std::move(t.body);
            }
        }
        Post(t.job.id, std::move(r), std::move(picture));
    }
};

WebClient::WebClient(Engine& engine, WebSettings settings) : impl(std::make_shared<Impl>(engine, settings)) {
    // Once per process, however many clients are made, and before any other curl call here.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl->multi = curl_multi_init();
    if (!impl->multi) throw std::runtime_error("web: the transfer library could not start");
    // A plain pointer is enough: the destructor joins the thread before it lets go of `impl`.
    impl->worker = std::thread([i = impl.get()] { i->Run(); });
}

WebClient::~WebClient() {
    {
        std::lock_guard lock(impl->mutex);
        impl->stopping = true;
    }
    curl_multi_wakeup(impl->multi);
    // The multi handle may be cleaned up only once the worker has stopped using it.
    impl->worker.join();
    curl_multi_cleanup(impl->multi);
}

WebClient::RequestId WebClient::GetText(const std::string& url, TextDone done, std::size_t maxBytes) {
    return impl->Ask(url, Kind::Text, maxBytes, std::move(done));
}

WebClient::RequestId WebClient::GetPicture(const std::string& url, PictureDone done) {
    return impl->Ask(url, Kind::Picture, 0, std::move(done));
}

bool WebClient::Cancel(RequestId id) {
    // Dropping the callback is what cancels the request for the caller; telling the worker just
    // saves the rest of the transfer.
    if (impl->pending.erase(id) == 0) return false;
    {
        std::lock_guard lock(impl->mutex);
        impl->cancelled.push_back(id);
    }
    curl_multi_wakeup(impl->multi);
    return true;
}

std::size_t WebClient::Pending() const { return impl->pending.size(); }

const WebSettings& WebClient::Settings() const { return impl->settings; }

bool WebClient::IsFetchableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    std::size_t hostAt = 0;
    if (StartsWithNoCase(url, "https://")) hostAt = 8;
    else if (StartsWithNoCase(url, "http://")) hostAt = 7;
    else return false;
    if (hostAt >= url.size() || url[hostAt] == '/' || url[hostAt] == ':' || url[hostAt] == '?') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes of 0x80 and above, as in UTF-8 text, are not taken for
        // control characters.
        return u <= 0x20 || u == 0x7f;
    });
}

} // namespace af
