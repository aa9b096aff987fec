/*
 * Runs a relay child process and several in-process clients side by side in one test thread. Relay
 * starts the child and exposes the port it read from the log; EnterRoom hands that port to a
 * TestClient and pumps until the client is in its room. A Pump drains one client's queue and then
 * updates that client, so a test waits through PumpUntil with every client that must make progress
 * in the list. Callbacks become event strings and stored tables, and the views made by the
 * instantiate hook keep their calls, for the test to compare afterwards.
 */
#pragma once
// Helpers for the multiplayer service tests: a real armorfall-relay process on a free loopback
// port, clients that record their callbacks, views that record their calls, and a pump that
// drains each client's main-thread queue until a condition holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/MainQueue.h"
#include "tests/support/SpawnBinary.h"
#include "platform/netservice/Client.h"

namespace af::net::test {

// A file that cannot be opened reads as an empty string, so callers see "no text yet" and not an
// error.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts a binary of build/bin with stderr into a log file; waits for `readyLine` in the log and
// reads the port after "ADDRESS:" on that line.
class ChildProcess {
public:
    // Blocks for up to 5 seconds, reading the whole log again every 5 ms. A child that never
    // becomes ready is reported as a test failure, not an exception, and leaves port at 0.
    ChildProcess(const std::string& binary, std::vector<std::string> args, const std::string& readyLine) {
        char name[] = "/tmp/af-net-test-XXXXXX";
        int fd = mkstemp(name);
        logPath = name;
        pid = af::test::SpawnBinary(binary, std::move(args), fd, fd);
        // The parent needs no descriptor of its own, because Log() reopens the file by path each
        // time.
        close(fd);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            std::string log = Log();
            auto at = log.find(readyLine);
            if (at != std::string::npos) {
                auto colon = log.find(':', at + readyLine.size());
                port = static_cast<std::uint16_t>(std::stoi(log.substr(colon + 1)));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << binary << " did not start: " << Log();
    }
    // The child is stopped and reaped before its log is removed, so a failure message inside
    // Stop's wait could still read it.
    ~ChildProcess() {
        Stop();
        unlink(logPath.c_str());
    }
    // SIGTERM and wait; returns the exit status (or -1 if it had to be killed).
    int Stop() {
        // Makes a second call harmless: the destructor can run after a test's own Stop and gets
        // the stored status. It also keeps kill from being called with pid 0, which would signal
        // the test's own process group.
        if (pid <= 0) return exitStatus;
        kill(pid, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                // A child ended by a signal has no exit code and gives -1, so a clean 0 means that
                // the child handled SIGTERM and exited by itself.
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return exitStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // SIGKILL cannot be ignored, so the blocking waitpid that follows ends and leaves no
        // zombie behind.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = 0;
        return exitStatus = -1;
    }
    std::string Log() const { return ReadFile(logPath); }
    bool LogContains(const std::string& text) const { return Log().find(text) != std::string::npos; }

    std::uint16_t port = 0;
    // Above zero while there is a child to stop; Stop sets it to 0 once the child is reaped, since
    // the system may reuse the number.
    pid_t pid = 0;

private:
    std::string logPath;
    int exitStatus = -1;
};

struct Relay : ChildProcess {
    // The ready text ends before the port, which is not known until the relay has bound it.
    explicit Relay(std::vector<std::string> extra = {}) : ChildProcess("armorfall-relay", WithPort(std::move(extra)), "relay: listening on 127.0.0.1") {}
    static std::vector<std::string> WithPort(std::vector<std::string> extra) {
        // Port 0 lets the system choose a free port, so test runs in parallel do not collide.
        extra.insert(extra.begin(), {"--port", "0"});
        return extra;
    }
};

// A view that records what reaches it.
struct RecordingView : NetView {
    struct Call {
        std::string method;
        ValueList args;
        std::int32_t sender;
    };
    std::vector<Call> calls;
    std::vector<ValueList> records;  // stream records read
    // Supplies the outgoing stream values; while it is unset the view writes nothing.
    std::function<void(SerializationStream&)> writer;

    void OnRemoteCall(std::string_view method, const ValueList& args, const RpcInfo& info) override {
        calls.push_back(Call{std::string(method), args, info.sender});
    }
    // One method serves both directions. When reading, it takes values until the stream ends and
    // stores them as one record, so records.size() counts the reads, including empty ones.
    void OnSerializeView(SerializationStream& stream, const StreamInfo&) override {
        if (stream.IsWriting()) {
            if (writer) writer(stream);
            return;
        }
        ValueList values;
        while (!stream.AtEnd()) values.push_back(stream.ReceiveNext());
        records.push_back(values);
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// A client with its own main-thread queue, recording every callback as a line.
struct TestClient : ClientListener {
    MainQueue queue;
    // Declared after queue because it is built with a reference to it; members are destroyed in
    // reverse order, so the queue outlives the client.
    Client client{queue};
    std::vector<std::string> events;
    std::vector<RoomInfo> rooms;
    int roomListUpdates = 0;
    std::vector<PropertyTable> roomChanges;
    std::vector<std::int32_t> roomWriters;  // the sender of each of roomChanges
    std::vector<std::pair<std::int32_t, PropertyTable>> playerChanges;
    std::vector<std::int32_t> instantiated;
    std::vector<std::int32_t> destroyed;
    std::map<std::int32_t, std::unique_ptr<RecordingView>> objects;  // views created by the hook

    TestClient() {
        client.AddListener(this);
        client.SetInstantiateHook([this](const InstantiateInfo& info) {
            instantiated.push_back(info.viewId);
            auto view = std::make_unique<RecordingView>();
            // The client is given a raw pointer while objects owns the view. Moving the unique_ptr
            // into the map does not move the view, so the pointer stays good.
            client.RegisterView(info.viewId, view.get());
            objects[info.viewId] = std::move(view);
        });
        client.SetDestroyHook([this](std::int32_t viewId) {
            destroyed.push_back(viewId);
            // Unregistering comes before the erase, which frees the view; the other order would
            // leave the client with a dangling pointer for a moment.
            client.UnregisterView(viewId);
            objects.erase(viewId);
        });
    }
    ~TestClient() override { client.RemoveListener(this); }

    void Connect(std::uint16_t port, const std::string& version = "1.0", bool autoLobby = true) {
        ConnectSettings settings;
        settings.port = port;
        settings.autoJoinLobby = autoLobby;
        settings.sendRate = 20;
        client.Connect(settings, version);
    }
    void Pump() {
        queue.Drain();
        client.Update();
    }
    // Compares whole strings, so an expected failure must include its number, as in "join failed
    // 3", and a state change reads like "room state open hidden".
    bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    void OnConnectedToServer() override { events.push_back("connected"); }
    void OnConnectionFailed(const std::string& cause) override { events.push_back("connection failed: " + cause); }
    void OnDisconnected(const std::string& cause) override { events.push_back("disconnected"); }
    void OnJoinedLobby() override { events.push_back("lobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& list) override {
        rooms = list;
        // Counts updates even when the list is unchanged, which comparing rooms alone would not
        // show.
        roomListUpdates++;
    }
    void OnCreatedRoom() override { events.push_back("created"); }
    void OnCreateRoomFailed(FailCode code, const std::string&) override { events.push_back("create failed " + std::to_string(static_cast<int>(code))); }
    void OnJoinedRoom() override { events.push_back("joined"); }
    void OnJoinRoomFailed(FailCode code, const std::string&) override { events.push_back("join failed " + std::to_string(static_cast<int>(code))); }
    void OnLeftRoom() override { events.push_back("left"); }
    void OnPlayerEnteredRoom(const NetPlayer& p) override { events.push_back("entered " + std::to_string(p.actorNumber)); }
    void OnPlayerLeftRoom(const NetPlayer& p) override { events.push_back("player left " + std::to_string(p.actorNumber)); }
    void OnMasterClientSwitched(const NetPlayer& p) override { events.push_back("master " + std::to_string(p.actorNumber)); }
    void OnRoomPropertiesUpdate(const PropertyTable& changed) override { roomChanges.push_back(changed); }
    void OnRoomPropertiesUpdateBy(const PropertyTable& changed, std::int32_t sender) override { roomWriters.push_back(sender); }
    void OnRoomPropertiesUpdateFailed(const std::string&) override { events.push_back("room properties failed"); }
    void OnRoomStateUpdate(bool open, bool visible) override { events.push_back(std::string("room state ") + (open ? "open" : "closed") + (visible ? " visible" : " hidden")); }
    void OnPlayerPropertiesUpdate(const NetPlayer& p, const PropertyTable& changed) override { playerChanges.emplace_back(p.actorNumber, changed); }
};

// Pumps every client once per round before asking done, so the condition may depend on several of
// them. The list must hold each client that has to answer, as the others stand still meanwhile.
inline bool PumpUntil(std::vector<TestClient*> clients, const std::function<bool()>& done, int timeoutMs = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        for (auto* c : clients) c->Pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last round after the deadline gives work that arrived during the final sleep a chance,
    // and makes a timeout of 0 still pump once.
    for (auto* c : clients) c->Pump();
    return done();
}

// Uses a condition that is never true to run out the whole time, which suits checks that something
// does not happen.
inline void PumpFor(std::vector<TestClient*> clients, int ms) {
    PumpUntil(clients, [] { return false; }, ms);
}

// Connects, then creates (first) or joins the named room.
inline void EnterRoom(std::vector<TestClient*> all, TestClient& c, std::uint16_t port, const std::string& room, bool create, RoomOptions options = {}) {
    c.Connect(port);
    // all is a copy, so the caller's list stays as it was. It should not hold c already, or c
    // would be pumped twice a round.
    all.push_back(&c);
    // ASSERT_TRUE returns from this function only; the calling test goes on and must check the
    // state itself if it depends on the room.
    ASSERT_TRUE(PumpUntil(all, [&] { return c.client.InLobby(); })) << c.client.DetailedStateName();
    if (create)
        c.client.CreateRoom(room, options);
    else
        c.client.JoinRoom(room);
    ASSERT_TRUE(PumpUntil(all, [&] { return c.client.InRoom(); })) << c.client.DetailedStateName();
}

} // namespace af::net::test
