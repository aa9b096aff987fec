/*
 * Keeps the client's state and carries traffic both ways. Inbound, OnLinkPacket decodes on the
 * link's thread, answers to pings are used on the spot, and the rest waits in the inbox until
 * Dispatch hands it to Handle and the matching On overload. Outbound, requests are encoded by
 * SendMessage and handed to the link. The two threads share the inbox under inboxMutex and a few
 * atomics for time and counting; the room, the views and the listeners belong to the main thread
 * and have no lock. Most handlers update the local state first and call listeners afterwards, so a
 * callback sees the new state.
 */
#pragma once
// Internal to platform/netservice: the client's state and its delivery of what arrives. The
// link (I/O thread or poller) decodes into the inbox; Dispatch, on the main thread, applies each
// message to the local room and calls the listeners, views and hooks, in arrival order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "Client.h"
#include "ClientLink.h"
#include "platform/engine/Log.h"
#include "platform/engine/MainQueue.h"

namespace af::net {

// The state runs from ConnectingToServer through Authenticating (link up) to ConnectedToServer
// (Welcome), and from there into a lobby or a room. Request methods set the in-between states such
// as Joining and Leaving, and the On handlers settle them.
struct Client::Impl final : LinkSink {
    // Link events share the queue with messages, so a lost link is handled after the messages that
    // arrived before it.
    struct Inbound {
        enum class Kind { Message, LinkUp, LinkDown } kind = Kind::Message;
        ServerMessage message;
        bool wasConnected = false;
        std::string cause;
    };
    // What is known of one networked object. Owner 0 means the scene, whose objects the current
    // master controls. The view may be null, as between an instantiation and the registration of
    // its view.
    struct ViewRecord {
        std::int32_t owner = 0;
        std::int32_t creator = 0;
        std::string templatePath;
        NetView* view = nullptr;
        // True for objects made by an instantiation: they are removed with the room and run the
        // destroy hook. Scene-authored records outlive the room.
        bool instantiated = false;
        std::uint16_t sendSequence = 0;
        std::uint16_t lastSequence = 0;
        bool haveSequence = false;
    };

    MainQueue* queue = nullptr;
    // Its lifetime is the signal; the number in it is not used. Posted drains watch it through a
    // weak pointer.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::unique_ptr<ClientLink> link;
    ConnectSettings settings;
    std::string gameVersion;
    ClientState state = ClientState::PeerCreated;
    ClientState stateBeforeJoin = ClientState::ConnectedToServer;
    std::vector<ClientListener*> listeners;
    InstantiateHook instantiateHook;
    DestroyHook destroyHook;
    std::vector<RoomInfo> roomList;
    std::vector<RoomInfo> pendingRoomList;  // pages of a list still arriving
    std::optional<RoomState> room;
    std::int32_t localActor = 0;
    std::map<std::int32_t, ViewRecord> views;
    // Blocks of unused view ids, each as the next free id and the count left.
    std::deque<std::pair<std::int32_t, std::int32_t>> idPool;
    bool grantRequested = false;
    // Held from Refused until the link goes down, where it replaces the link's own cause.
    std::string refusedReason;
    const std::vector<NetPlayer> noPlayers{};

    std::mutex inboxMutex;
    std::deque<Inbound> inbox;
    // Set while a drain waits in the main queue, so that a burst of packets posts one task and not
    // one for each packet.
    std::atomic<bool> drainPosted{false};
    bool queueRunning = true;
    bool dispatching = false;

    const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    // Server time minus local time, modulo 2^32.
    std::atomic<std::uint32_t> timeOffset{0};
    std::atomic<int> rttMs{-1};
    std::atomic<int> bestRtt{1 << 30};
    std::atomic<int> samplesSinceBest{0};
    std::uint32_t lastPing = 0;
    std::uint32_t nextStream = 0;
    int sendRate = 15;
    ClientStats stats;
    std::atomic<std::uint64_t> malformed{0};

    // Milliseconds since this client was built, wrapping after about 49 days. Compare two of these
    // by their difference, not by size.
    std::uint32_t LocalMs() const {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count());
    }

    // ---- from the link (I/O thread, or the polling thread)

    void OnLinkConnected() override {
        // Sent straight through the link rather than by SendMessage, whose counters belong to the
        // main thread.
        Hello hello{kProtocolVersion, ProtocolHash(), gameVersion};
        std::vector<std::uint8_t> bytes;
        if (Encode(hello, bytes)) link->Send(bytes, Delivery::Reliable);
        Push(Inbound{Inbound::Kind::LinkUp, {}, false, {}});
    }

    void OnLinkPacket(std::span<const std::uint8_t> bytes) override {
        ServerMessage message;
        std::string error;
        if (!Decode(bytes, message, error)) {
            malformed++;
            Log::Warning("client: dropped malformed message from the server: " + error);
            return;
        }
        const std::uint32_t now = LocalMs();
        // Measured on arrival: in the inbox the wait for the next frame, or for a paused queue,
        // would count as network delay.
        if (auto* pong = std::get_if<Pong>(&message)) {
            TakeTimeSample(pong->clientTime, pong->serverTime, now);
            return;
        }
        // A first estimate that leaves out the travel time; the first accepted pong replaces it.
        // The message itself still goes to the inbox.
        if (auto* welcome = std::get_if<Welcome>(&message)) timeOffset = welcome->serverTime - now;
        if (auto* joined = std::get_if<JoinedRoom>(&message)) {
            // The room's objects follow the join as instantiations of their own, so that a pause
            // requested by the join callback holds them, and the buffered calls after them.
            std::vector<ObjectEntry> objects = std::move(joined->objects);
            joined->objects.clear();
            // One lock covers the join and its objects, so no other item can land between them.
            std::lock_guard lock(inboxMutex);
            inbox.push_back(Inbound{Inbound::Kind::Message, std::move(message), false, {}});
            for (auto& object : objects) {
                Instantiated inst;
                inst.objects.push_back(std::move(object));
                inbox.push_back(Inbound{Inbound::Kind::Message, std::move(inst), false, {}});
            }
        } else {
            std::lock_guard lock(inboxMutex);
            inbox.push_back(Inbound{Inbound::Kind::Message, std::move(message), false, {}});
        }
        PostDrain();
    }

    void OnLinkClosed(bool wasConnected, const std::string& cause) override {
        Push(Inbound{Inbound::Kind::LinkDown, {}, wasConnected, cause});
    }

    // Assumes that the answer took half the round trip. Sent at 1000, received at 1080 with server
    // time 50000: the round trip is 80, the server should now read 50040, and the offset becomes
    // 50040 - 1080 = 48960.
    void TakeTimeSample(std::uint32_t sentAt, std::uint32_t serverTime, std::uint32_t now) {
        const int rtt = static_cast<int>(now - sentAt);
        // A negative or minute-long round trip can't be a useful sample and would spoil the
        // offset.
        if (rtt < 0 || rtt > 60000) return;
        rttMs = rtt;
        // Keep the offset of the fastest recent round trip: it has the least queueing in it.
        if (rtt <= bestRtt || ++samplesSinceBest > 8) {
            // Slower samples are passed over eight times; the ninth in a row is taken even so.
            // That lets the offset follow a route that has become slower for good, and clock
            // drift.
            bestRtt = rtt;
            samplesSinceBest = 0;
            timeOffset = serverTime + static_cast<std::uint32_t>(rtt / 2) - now;
        }
    }

    void Push(Inbound item) {
        {
            std::lock_guard lock(inboxMutex);
            inbox.push_back(std::move(item));
        }
        PostDrain();
    }

    void PostDrain() {
        // A polled client has no queue; its Update calls Dispatch itself.
        if (!queue || drainPosted.exchange(true)) return;
        std::weak_ptr<int> token = alive;
        queue->Post([this, token] {
            if (token.expired()) return;
            // Cleared before dispatching. If it were cleared afterwards, an item pushed just after
            // the last look at the inbox would post no drain and lie there until something else
            // arrived.
            drainPosted = false;
            Dispatch();
        });
    }

    // ---- delivery (main thread)

    void Dispatch() {
        // A callback can lead back here, for example by resuming the queue. The inner call returns
        // and the outer loop goes on, which keeps items in order and whole.
        if (dispatching) return;
        dispatching = true;
        // Read again for each item, so a pause requested by a callback holds the very next one.
        while (queueRunning) {
            Inbound item;
            {
                // The lock is released before Handle runs. Callbacks may push to the inbox
                // themselves (a Connect that fails to open does), and the mutex is not recursive.
                std::lock_guard lock(inboxMutex);
                if (inbox.empty()) break;
                item = std::move(inbox.front());
                inbox.pop_front();
            }
            Handle(item);
        }
        dispatching = false;
    }

    template <class F>
    void Notify(F&& f) {
        // The second look at the live list skips a listener removed by an earlier callback, which
        // may already be destroyed. One added meanwhile first hears the next event.
        auto copy = listeners;  // a callback may add or remove listeners
        for (ClientListener* l : copy)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
    }

    void Handle(Inbound& item) {
        switch (item.kind) {
        case Inbound::Kind::LinkUp:
            if (state == ClientState::ConnectingToServer) state = ClientState::Authenticating;
            return;
        case Inbound::Kind::LinkDown: {
            // Has to be read before the state is overwritten below; it decides which of the two
            // callbacks is made.
            const bool welcomed = state != ClientState::ConnectingToServer && state != ClientState::Authenticating;
            ClearRoom();
            roomList.clear();
            // Set before the listeners are called, so that one of them may call Connect from the
            // callback.
            state = ClientState::Disconnected;
            // A local copy, because the stored reason is cleared next and by Connect too.
            std::string cause = refusedReason.empty() ? item.cause : "refused by the server: " + refusedReason;
            refusedReason.clear();
            if (welcomed) {
                Notify([&](ClientListener& l) { l.OnDisconnected(cause); });
            } else {
                Log::Warning("client: connection failed: " + cause);
                Notify([&](ClientListener& l) { l.OnConnectionFailed(cause); });
            }
            return;
        }
        case Inbound::Kind::Message:
            stats.messagesReceived++;
            // Each message type except the empty one needs an On overload; without it this does
            // not compile.
            std::visit([&](auto& m) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(m)>, std::monostate>) On(m);
            }, item.message);
            return;
        }
    }

    void On(Welcome&) {
        state = ClientState::ConnectedToServer;
        SendPing();
        Notify([](ClientListener& l) { l.OnConnectedToServer(); });
        // The state is checked again because a listener may just have joined a room or
        // disconnected.
        if (settings.autoJoinLobby && state == ClientState::ConnectedToServer) JoinLobby();
    }
    void On(Refused& m) { refusedReason = m.reason; }
    // A list comes in pages, in order; the listeners hear of it once, with the last page.
    void On(net::RoomList& m) {
        // The first page discards whatever an unfinished list left behind.
        if (m.page == 0) pendingRoomList.clear();
        for (auto& r : m.rooms) pendingRoomList.push_back(RoomInfo{r.name, r.playerCount, r.maxPlayers, r.open, r.visible, r.properties});
        if (!m.last) return;
        roomList.swap(pendingRoomList);
        pendingRoomList.clear();
        Notify([&](ClientListener& l) { l.OnRoomListUpdate(roomList); });
    }
    void On(JoinedLobby&) {
        // Only a client still waiting for the lobby moves on; one that has begun to disconnect
        // keeps its state.
        if (state == ClientState::JoiningLobby) state = ClientState::JoinedLobby;
        Notify([](ClientListener& l) { l.OnJoinedLobby(); });
    }
    void On(JoinedRoom& m) {
        RoomState r;
        r.name = m.name;
        r.maxPlayers = m.maxPlayers;
        r.open = m.open;
        r.visible = m.visible;
        r.customProperties = m.properties;
        r.lobbyProperties = m.lobbyKeys;
        r.masterOnlyCalls = m.masterCalls;
        r.masterOnlyRoomKeys = m.masterKeys;
        r.masterActor = m.masterActor;
        for (auto& p : m.players) r.players.push_back(NetPlayer{p.actor, p.properties, p.actor == m.localActor});
        room = std::move(r);
        localActor = m.localActor;
        // Ids left from an earlier room are dropped. Pool, room, actor and state are all in place
        // before the callbacks, so OnJoinedRoom may instantiate at once.
        idPool.clear();
        idPool.emplace_back(m.viewIdBase, m.viewIdCount);
        grantRequested = false;
        state = ClientState::Joined;
        if (m.created) Notify([](ClientListener& l) { l.OnCreatedRoom(); });
        Notify([](ClientListener& l) { l.OnJoinedRoom(); });
    }
    void On(OpFailed& m) {
        const auto code = static_cast<FailCode>(m.code);
        switch (static_cast<Operation>(m.operation)) {
        case Operation::CreateRoom:
            // Rolled back only while still waiting, so a late refusal can't undo a disconnect.
            if (state == ClientState::Joining) state = stateBeforeJoin;
            Notify([&](ClientListener& l) { l.OnCreateRoomFailed(code, m.reason); });
            break;
        case Operation::JoinRoom:
            if (state == ClientState::Joining) state = stateBeforeJoin;
            Notify([&](ClientListener& l) { l.OnJoinRoomFailed(code, m.reason); });
            break;
        case Operation::SetRoomProperties:
            Notify([&](ClientListener& l) { l.OnRoomPropertiesUpdateFailed(m.reason); });
            break;
        default:
            Log::Warning("client: operation refused: " + m.reason);
            Notify([&](ClientListener& l) { l.OnOperationRefused(static_cast<Operation>(m.operation), code, m.reason); });
            break;
        }
    }
    void On(LeftRoom&) {
        ClearRoom();
        state = ClientState::ConnectedToServer;
        Notify([](ClientListener& l) { l.OnLeftRoom(); });
        if (settings.autoJoinLobby && state == ClientState::ConnectedToServer) JoinLobby();
    }
    void On(PlayerJoined& m) {
        if (!room) return;
        room->players.push_back(NetPlayer{m.actor, m.properties, false});
        const NetPlayer player = room->players.back();
        Notify([&](ClientListener& l) { l.OnPlayerEnteredRoom(player); });
    }
    void On(PlayerLeft& m) {
        if (!room) return;
        auto it = std::find_if(room->players.begin(), room->players.end(), [&](const NetPlayer& p) { return p.actorNumber == m.actor; });
        if (it == room->players.end()) return;
        // Copied before the erase, since the listeners are told about a player no longer in the
        // list.
        const NetPlayer gone = *it;
        room->players.erase(it);
        // The game looks at the leaver's objects in this callback (the round controller), so they go after it.
        Notify([&](ClientListener& l) { l.OnPlayerLeftRoom(gone); });
        // Collected first, because RemoveView erases from the map being walked. Scene objects the
        // leaver created have owner 0 and stay.
        std::vector<std::int32_t> owned;
        for (const auto& [id, record] : views)
            if (record.instantiated && record.owner == m.actor) owned.push_back(id);
        for (std::int32_t id : owned) RemoveView(id);
        // Done last: during the callback and removals above, IsMaster still goes by the old
        // master. A master of 0 leaves the present one in place.
        if (room && m.masterActor != room->masterActor && m.masterActor != 0) {
            room->masterActor = m.masterActor;
            if (const NetPlayer* master = FindPlayer(m.masterActor)) {
                const NetPlayer copy = *master;
                Notify([&](ClientListener& l) { l.OnMasterClientSwitched(copy); });
            }
        }
    }
    void On(RoomPropsChanged& m) {
        if (!room) return;
        room->customProperties.Merge(m.properties);
        Notify([&](ClientListener& l) { l.OnRoomPropertiesUpdate(m.properties); });
        Notify([&](ClientListener& l) { l.OnRoomPropertiesUpdateBy(m.properties, m.sender); });
    }
    void On(RoomStateChanged& m) {
        if (!room) return;
        room->open = m.open;
        room->visible = m.visible;
        Notify([&](ClientListener& l) { l.OnRoomStateUpdate(m.open, m.visible); });
    }
    void On(PlayerPropsChanged& m) {
        if (!room) return;
        for (auto& p : room->players)
            if (p.actorNumber == m.actor) {
                p.customProperties.Merge(m.properties);
                const NetPlayer copy = p;
                Notify([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(copy, m.properties); });
                return;
            }
    }
    void On(Instantiated& m) {
        if (!room) return;
        for (auto& object : m.objects) {
            // Objects this client instantiated are already recorded, and running the hook again
            // would build them twice. A record made only by RegisterView is filled in and keeps
            // its view.
            if (views.count(object.viewId) && views[object.viewId].instantiated) continue;
            ViewRecord& record = views[object.viewId];
            record.owner = object.owner;
            record.creator = object.creator;
            record.templatePath = object.templatePath;
            record.instantiated = true;
            InstantiateInfo info{object.viewId, object.templatePath, object.owner, object.creator, object.position, object.rotation, object.group, object.data, IsMine(object.viewId)};
            if (instantiateHook) instantiateHook(info);
        }
    }
    void On(Destroyed& m) { RemoveView(m.viewId); }
    void On(RpcEvent& m) {
        stats.rpcsReceived++;
        NetView* view = FindView(m.viewId);
        if (!view) {
            Log::Warning("client: remote call '" + m.method + "' for unknown view " + std::to_string(m.viewId) + " dropped");
            return;
        }
        view->OnRemoteCall(m.method, m.args, RpcInfo{m.sender, m.serverTime, m.viewId});
    }
    void On(StreamEvent& m) { TakeStream(m.viewId, m.sender, m.sequence, m.payload); }
    void On(StreamBatch& m) {
        for (auto& r : m.records)
            if (r.sender != localActor) TakeStream(r.viewId, r.sender, r.sequence, r.payload);
    }
    // The 16-bit distance decides what is newer, even across the wrap: after 65535, sequence 2
    // gives a distance of 3 and is taken, while 8 after 10 gives -2 and is dropped. Numbers need
    // not be consecutive, so lost records do no harm.
    void TakeStream(std::int32_t viewId, std::int32_t sender, std::uint16_t sequence, std::vector<std::uint8_t>& payload) {
        auto it = views.find(viewId);
        if (it == views.end()) return;
        ViewRecord& record = it->second;
        // Sequenced: an older record than the last one taken is stale.
        if (record.haveSequence && static_cast<std::int16_t>(sequence - record.lastSequence) <= 0) return;
        record.haveSequence = true;
        record.lastSequence = sequence;
        stats.streamsReceived++;
        // The sequence has been noted by now even if no view is attached. State of an object this
        // client controls is not overwritten from outside.
        if (!record.view || IsMine(viewId)) return;
        SerializationStream stream = SerializationStream::ForReading(std::move(payload));
        record.view->OnSerializeView(stream, StreamInfo{sender, viewId});
    }
    void On(Pong&) {}
    void On(ViewIdGrant& m) {
        idPool.emplace_back(m.base, m.count);
        grantRequested = false;
    }

    // ---- helpers

    template <class M>
    bool SendMessage(const M& message) {
        if (!link) return false;
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!Encode(message, bytes, &error)) {
            Log::Warning("client: not sent: " + error);
            return false;
        }
        link->Send(bytes, M::kDelivery);
        stats.messagesSent++;
        return true;
    }

    void SendPing() {
        // Doubles as the time stamp in the ping, which comes back in the pong as the start of the
        // round trip.
        lastPing = LocalMs();
        SendMessage(Ping{lastPing});
    }

    bool Welcomed() const {
        switch (state) {
        case ClientState::ConnectedToServer:
        case ClientState::JoiningLobby:
        case ClientState::JoinedLobby:
        case ClientState::Joining:
        case ClientState::Joined:
        case ClientState::Leaving: return true;
        default: return false;
        }
    }

    bool JoinLobby() {
        if (state != ClientState::ConnectedToServer) return false;
        state = ClientState::JoiningLobby;
        return SendMessage(net::JoinLobby{});
    }

    void ClearRoom() {
        std::vector<std::int32_t> ids;
        for (const auto& [id, record] : views)
            if (record.instantiated) ids.push_back(id);
        for (std::int32_t id : ids) RemoveView(id);
        // Scene-authored views live on into the next room, where numbering may start afresh. With
        // 500 remembered, its first records, 0 to 500, would be dropped as stale.
        for (auto& [id, record] : views) record.haveSequence = false;
        // Cleared after the views, so destroy hooks can still ask about the room and the local
        // actor.
        room.reset();
        localActor = 0;
        idPool.clear();
    }

    void RemoveView(std::int32_t viewId) {
        auto it = views.find(viewId);
        if (it == views.end()) return;
        const bool instantiated = it->second.instantiated;
        // Erased before the hook runs, so a hook that unregisters or destroys the same id finds
        // nothing and does not recurse. That is also why the flag is read first.
        views.erase(it);
        if (instantiated && destroyHook) destroyHook(viewId);
    }

    // The pointer leads into the player list; don't keep it beyond the next join, leave or end of
    // the room.
    const NetPlayer* FindPlayer(std::int32_t actor) const {
        if (!room) return nullptr;
        for (const auto& p : room->players)
            if (p.actorNumber == actor) return &p;
        return nullptr;
    }

    NetView* FindView(std::int32_t viewId) const {
        auto it = views.find(viewId);
        return it == views.end() ? nullptr : it->second.view;
    }

    bool IsMaster() const { return room && room->masterActor == localActor; }

    static bool IsDeclared(const std::vector<std::string>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // The relay refuses a master-only call from anyone else; so does the client, before it runs
    // the call locally as if it had been accepted.
    bool MayCall(std::string_view method) const {
        if (!room || IsMaster() || !IsDeclared(room->masterOnlyCalls, method)) return true;
        Log::Warning("client: '" + std::string(method) + "' is a master-only call of this room; not sent");
        return false;
    }

    // Scene-authored ids and objects with owner 0 belong to whoever is master now, so a change of
    // master hands them over without touching a record. Outside a room nothing is ours.
    bool IsMine(std::int32_t viewId) const {
        if (!room) return false;
        if (viewId < kFirstInstantiatedViewId) return IsMaster();
        auto it = views.find(viewId);
        if (it == views.end()) return false;
        return it->second.owner == 0 ? IsMaster() : it->second.owner == localActor;
    }

    // Takes ids from the front block: one holding 1001 with 2 left gives 1001, then 1002, and is
    // then removed. Returns 0 when the pool is empty.
    std::int32_t TakeViewId() {
        std::int32_t id = 0;
        while (!idPool.empty() && id == 0) {
            auto& block = idPool.front();
            if (block.second > 0) {
                id = block.first++;
                block.second--;
            }
            if (block.second == 0) idPool.pop_front();
        }
        long long left = 0;
        for (const auto& block : idPool) left += block.second;
        // Asks early, below 100 ids, so that a grant can arrive before the pool runs dry. The flag
        // takes the result of the send: a failed request is tried again at the next id, a sent one
        // is not repeated until a grant comes.
        if (left < 100 && !grantRequested) grantRequested = SendMessage(RequestViewIds{});
        if (id == 0) Log::Warning("client: no view id left to instantiate with (more are on the way)");
        return id;
    }

    std::int32_t InstantiateObject(std::string_view path, NetVector3 position, NetRotation rotation, std::uint8_t group, ValueList data, bool sceneOwned) {
        if (state != ClientState::Joined) {
            Log::Warning("client: instantiate '" + std::string(path) + "' outside a room");
            return 0;
        }
        if (sceneOwned && !IsMaster()) {
            Log::Warning("client: only the master client instantiates scene objects");
            return 0;
        }
        const std::int32_t id = TakeViewId();
        if (id == 0) return 0;
        // Recorded before the hook, which can then register its view under this id.
        ViewRecord& record = views[id];
        record.owner = sceneOwned ? 0 : localActor;
        record.creator = localActor;
        record.templatePath = std::string(path);
        record.instantiated = true;
        // Goes out before the hook runs, so remote calls the hook makes on the new object follow
        // its instantiation.
        SendMessage(net::Instantiate{id, sceneOwned, std::string(path), position, rotation, group, data});
        if (instantiateHook) instantiateHook(InstantiateInfo{id, std::string(path), record.owner, localActor, position, rotation, group, std::move(data), true});
        return id;
    }

    void SendStreams() {
        // Nobody would receive streams in a room of one. The check of the rate also guards the
        // division below.
        if (!room || !queueRunning || room->players.size() < 2 || sendRate <= 0) return;
        const std::uint32_t now = LocalMs();
        if (static_cast<std::int32_t>(now - nextStream) < 0) return;
        const std::uint32_t period = 1000u / static_cast<std::uint32_t>(sendRate);
        nextStream += period;
        // Stepping by whole periods keeps the average rate, but after a long stall the missed
        // ticks are skipped. At 15 per second the period is 66 ms: due at 1000 and run at 1010,
        // the next is 1066; run at 1500, 1066 is over a period behind, so it becomes 1566.
        if (static_cast<std::int32_t>(now - nextStream) > static_cast<std::int32_t>(period)) nextStream = now + period;
        for (auto& [id, record] : views) {
            if (!record.view || !IsMine(id)) continue;
            SerializationStream stream = SerializationStream::ForWriting();
            // The loop stands on this record, so the callback must not remove its own view from
            // the map.
            record.view->OnSerializeView(stream, StreamInfo{localActor, id});
            // A view that writes nothing sends nothing and uses up no sequence number.
            if (stream.Empty()) continue;
            if (stream.Bytes().size() > static_cast<std::size_t>(kMaxStreamBytes)) {
                Log::Warning("client: state record of view " + std::to_string(id) + " too large, not sent");
                continue;
            }
            if (SendMessage(Stream{id, record.sendSequence++, stream.Bytes()})) stats.streamsSent++;
        }
    }
};

} // namespace af::net
