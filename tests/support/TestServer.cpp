/*
 * Serves one request per connection, each connection on its own thread. The constructor opens the
 * listening socket and starts the acceptor thread, which hands each accepted descriptor to Serve.
 * Serve reads the request headers, asks the handler for a reply, sends it in the reply's mode and
 * closes. The `stopping` flag ends the loops, and the destructor joins the threads before it
 * releases the socket and TLS context they use.
 */
#include "TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace af::test {

// One accepted connection, plain or TLS, with blocking reads and writes bounded by socket
// time-outs.
struct TestServer::Connection {
    int fd;
    SSL* ssl = nullptr;

    bool Write(const std::string& data) {
        // A send may take only part of the data, so the loop goes on from `done`. An error or
        // time-out gives false, possibly after some bytes went out.
        std::size_t done = 0;
        while (done < data.size()) {
            int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                        : static_cast<int>(send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    int Read(char* buffer, int size) {
        return ssl ? SSL_read(ssl, buffer, size) : static_cast<int>(recv(fd, buffer, static_cast<std::size_t>(size), 0));
    }
    // True when the peer has closed (or reset) the connection.
    bool PeerGone() {
        // The zero time-out makes this a check without waiting. MSG_PEEK leaves waiting bytes in
        // the socket, and such bytes count as the peer still being there.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return false;
        char c;
        return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
};

TestServer::TestServer(Handler h, const Identity* tls) : handler(std::move(h)) {
    // SSL_write has no MSG_NOSIGNAL, so without this a client that hangs up could end the test
    // process. It holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate(ctx, tls->cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(ctx, tls->key.get()) != 1)
            throw std::runtime_error("test server: TLS set-up failed");
        tlsContext = ctx;
    }
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which.
    address.sin_port = 0;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    // Started last, since the new thread uses the listener and TLS context at once.
    acceptor = std::thread([this] { Accept(); });
}

TestServer::~TestServer() {
    {
        // Set under the mutex so that a stalled reply cannot miss the notification between its
        // check and its wait.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopped.notify_all();
    // Only the acceptor adds to `threads`, so once it is joined the list can be walked without the
    // lock.
    acceptor.join();
    for (std::thread& t : threads) t.join();
    close(listener);
    if (tlsContext) SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext));
}

std::string TestServer::Url(const std::string& path) const {
    return std::string(tlsContext ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
}

void TestServer::Accept() {
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        // Waits at most 20 ms at a time, so that `stopping` is noticed even when no client
        // connects.
        if (poll(&p, 1, 20) <= 0) continue;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard lock(mutex);
        threads.emplace_back([this, fd] { Serve(fd); });
    }
}

void TestServer::Serve(int fd) {
    // A silent client makes a read fail after 2 s, so this thread can always be joined.
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    Connection c{fd};
    auto finish = [&] {
        if (c.ssl) {
            SSL_shutdown(c.ssl);
            SSL_free(c.ssl);
        }
        close(fd);
    };
    if (tlsContext) {
        c.ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext));
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) {  // a client that refused our certificate ends up here
            ERR_clear_error();
            return finish();
        }
    }
    std::string request;
    char buffer[4096];
    // Reads to the blank line that ends the headers, or until 16384 bytes have come.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        int n = c.Read(buffer, sizeof buffer);
        if (n <= 0) return finish();
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // Counted once the headers are in, so a failed TLS handshake is not a request.
    ++requests;
    std::string path = "/";
    // In "GET /a.png HTTP/1.1" the spaces are at 3 and 10, which gives the 6 characters "/a.png".
    if (auto first = request.find(' '); first != std::string::npos)
        if (auto second = request.find(' ', first + 1); second != std::string::npos)
            path = request.substr(first + 1, second - first - 1);
    // Runs on this connection's thread, so overlapping requests call the handler concurrently.
    TestReply reply = handler(path);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nConnection: close\r\n";
    for (auto& [key, value] : reply.headers) head += key + ": " + value + "\r\n";
    switch (reply.mode) {
    case TestReply::Mode::Whole:
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        c.Write(head + reply.body);
        break;
    case TestReply::Mode::Endless: {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        if (!c.Write(head)) break;
        // Hex 1000 is 4096 bytes, and 16384 such chunks make 64 MiB. The closing zero-length chunk
        // is never sent, so the client sees no proper end.
        const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
        for (int i = 0; i < 16384 && !stopping; ++i)
            if (!c.Write(chunk)) break;
        break;
    }
    case TestReply::Mode::Stall: {
        head += "Content-Length: 100\r\n\r\n";
        if (!c.Write(head)) break;
        std::unique_lock lock(mutex);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Ends on shutdown, after 10 s or when the client leaves. The mutex is released around the
        // socket check so that the acceptor and destructor can take it.
        while (!stopping && std::chrono::steady_clock::now() < until) {
            stopped.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            const bool gone = c.PeerGone();
            lock.lock();
            if (gone) break;
        }
        break;
    }
    }
    finish();
}

} // namespace af::test
