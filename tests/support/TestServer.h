#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of everything that downloads: plain or,
// given an identity, over TLS. Each request is answered by the test's handler, which can also
// misbehave the ways a hostile or broken server does (an answer that never ends, one that
// stalls after its headers). Bounded: it stops with the test, and an endless answer stops after
// 64 MiB.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestCertificates.h"

namespace af::test {

struct TestReply {
    enum class Mode {
        Whole,    // status, headers, the body with its length
        Endless,  // chunked, chunks of 'x' until the client goes
        Stall,    // headers announcing a body, then nothing until the client goes
    };
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Mode mode = Mode::Whole;

    static TestReply Text(std::string body) { return TestReply{200, {{"Content-Type", "text/plain"}}, std::move(body)}; }
    static TestReply Redirect(const std::string& to) { return TestReply{302, {{"Location", to}}, {}}; }
};

class TestServer {
public:
    using Handler = std::function<TestReply(const std::string& path)>;

    // `tls` null: plain HTTP. The identity must outlive the server.
    explicit TestServer(Handler handler, const Identity* tls = nullptr);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return port; }
    // "http://127.0.0.1:PORT/path" (https for a TLS server).
    std::string Url(const std::string& path) const;
    int Requests() const { return requests.load(); }

private:
    struct Connection;
    void Accept();
    void Serve(int fd);

    Handler handler;
    void* tlsContext = nullptr;  // SSL_CTX
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> requests{0};
    std::mutex mutex;
    std::condition_variable stopped;
    std::vector<std::thread> threads;
    std::thread acceptor;
};

} // namespace af::test
