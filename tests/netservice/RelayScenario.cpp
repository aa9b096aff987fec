/*
 * Turns a string of bytes into a session of six actors against an in-process relay and checks the
 * relay after each step. Driver is itself the relay's transport, so what the relay sends during a
 * step is applied at once to the receiver's View. After the step, the views of the honest actors
 * are compared with the relay's own snapshot, and its audit is run. Honest actors send what their
 * view allows, while hostile ones send nearly anything. The first broken rule ends the run, and
 * Program makes repeatable input from a seed.
 */
#include "RelayScenario.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "platform/netservice/RelayCore.h"

namespace af::net::scenario {
namespace {

// Actor numbers start at 0 and peer ids at 1, so actor a is peer a + 1 throughout.
constexpr int kActors = 6;
constexpr int kHonest = 2;  // actors 0 and 1
// A view id used as a target for calls and streams without any Instantiate for it, so it does not
// appear in a View's objects.
constexpr std::int32_t kSceneView = 7;
// One name more than SmallSettings allows rooms, so creating a third room can run into that limit.
const char* const kRooms[] = {"r0", "r1", "r2"};
const char* const kKeys[] = {"a", "b", "mk", "lobby"};  // "mk": the master's key in honest rooms
const char* const kMethods[] = {"Hit", "StartRound", "Win", "Note"};  // StartRound, Win: master-only

// Limits are kept low so that short programs can reach many of them. Two rooms stand against three
// names, five peers against six actors, and a room has 5 blocks of 16, or 80 ids, of which one
// player may hold 32.
RelaySettings SmallSettings() {
    RelaySettings s;
    s.maxPropertiesPerTable = 6;
    s.maxPlayersPerRoom = 8;
    s.maxRooms = 2;
    s.maxObjectsPerRoom = 12;
    s.maxLobbyBytesPerRoom = 200;
    s.maxRoomSnapshotBytes = 4096;
    s.maxPlayerBytes = 1536;
    s.maxBufferedCallsPerRoom = 6;
    s.maxBufferedBytesPerRoom = 1024;
    s.maxBufferedCallsPerPlayer = 3;
    s.viewIdBlock = 16;
    s.viewIdBlocksPerRoom = 5;
    s.maxViewIdBlocksPerPlayer = 2;
    s.maxPeers = 5;
    s.maxPeersPerAddress = 3;
    s.floodBurst = 400;
    s.floodMessagesPerSecond = 200;
    s.maxMalformedPerPeer = 6;
    s.helloTimeoutMs = 2000;
    s.lobbyIdleTimeoutMs = 4000;
    return s;
}

// What one client knows of its room, from the messages it received, as our client keeps it.
struct View {
    bool connected = false, welcomed = false, inRoom = false;
    std::string room;
    bool open = true, visible = true;
    PropertyTable properties;
    std::vector<std::pair<std::int32_t, PropertyTable>> players;
    std::int32_t master = 0, local = 0;
    // Scene objects have owner 0, so they belong to no actor and stay when a player leaves.
    std::map<std::int32_t, std::int32_t> objects;  // view id -> owner
    std::vector<std::pair<std::int32_t, std::int32_t>> grants;
    std::vector<std::string> masterCalls, masterKeys;

    // Compares every field, so the check on refused steps notices any change, including flags and
    // grants.
    bool operator==(const View&) const = default;
    bool IsMaster() const { return inRoom && master == local; }
    // Drops what belonged to the room. The master lists and the open and visible flags stay until
    // the next JoinedRoom overwrites them.
    void LeaveRoom() {
        inRoom = false;
        room.clear();
        properties.Clear();
        players.clear();
        objects.clear();
        grants.clear();
        master = local = 0;
    }
    // Returns a pointer into the vector, good until players changes, or null for an actor that is
    // not in the list.
    PropertyTable* Player(std::int32_t actor) {
        for (auto& [a, p] : players)
            if (a == actor) return &p;
        return nullptr;
    }
};

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes(bytes) {}
    bool Done() const { return pos >= bytes.size(); }
    // Gives 0 once the input is used up, so a step that starts near the end can still finish and
    // any byte string is a valid program.
    std::uint8_t Byte() { return pos < bytes.size() ? bytes[pos++] : 0; }
    // n must be above 0; as one byte is read, results never exceed 255.
    int Pick(int n) { return Byte() % n; }
    std::vector<std::uint8_t> Take(std::size_t n) {
        // Cuts the request down to the bytes left, so the result may be shorter than asked for, or
        // empty.
        n = std::min(n, bytes.size() - std::min(pos, bytes.size()));
        std::vector<std::uint8_t> out(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return out;
    }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

class Driver final : public RelayTransport {
public:
    Driver() : core(SmallSettings(), *this, [this] { return now; }) {}

    // Stops at the end of the input, at the first broken rule or after 4,000 steps, whichever
    // comes first, so a long input cannot run without end.
    Result Run(Input& in) {
        while (!in.Done() && result.Ok() && result.steps < 4000) Step(in);
        return result;
    }

private:
    // ---- the transport: every message is decoded and applied to the receiver's view

    void Send(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery) override {
        ServerMessage m;
        std::string error;
        if (!Decode(bytes, m, error)) return Break("the relay sent what no client can read: " + error);
        for (PeerId peer : to) {
            const int actor = static_cast<int>(peer) - 1;
            if (actor < 0 || actor >= kActors) return Break("a message to an unknown peer");
            // Only a failure sent to the acting actor marks the step as refused; what others
            // receive does not count.
            if (actor == stepActor && std::holds_alternative<OpFailed>(m)) stepFailed = true;
            if (actor == stepActor && std::holds_alternative<Refused>(m)) stepFailed = true;
            // Set before the check below, so that calls replayed after the JoinedRoom in the same
            // step are exempt from it.
            if (std::holds_alternative<JoinedRoom>(m)) joinedThisStep[actor] = true;
            // A master-only call reaches an honest member only from the master (replays of
            // buffered calls to a joiner may come from an earlier master).
            if (const auto* call = std::get_if<RpcEvent>(&m); call && actor < kHonest && !joinedThisStep[actor]) {
                // The sender is compared with the master this member knows at the moment, so the
                // check has to come before Apply, which may change the master.
                const View& v = views[actor];
                if (std::find(v.masterCalls.begin(), v.masterCalls.end(), call->method) != v.masterCalls.end() && call->sender != v.master)
                    return Break("master-only call '" + call->method + "' from actor " + std::to_string(call->sender) + " reached honest actor " + std::to_string(actor));
            }
            Apply(views[actor], m);
        }
    }
    void Disconnect(PeerId peer) override {
        // Lets Step skip the comparison for refused steps, since removing a peer rightly changes
        // what the others in its room see.
        disconnected = true;
        // An honest actor whose connected flag is cleared starts over with a new connection on its
        // next step.
        views[peer - 1].connected = false;
        views[peer - 1].LeaveRoom();
        views[peer - 1].welcomed = false;
    }

    // Applies one message to a view, choosing the branch by type at compile time. Types that are
    // not named here leave the view as it is.
    static void Apply(View& v, const ServerMessage& message) {
        std::visit([&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Welcome>) v.welcomed = true;
            else if constexpr (std::is_same_v<T, JoinedRoom>) {
                // Clears first, because the lists below are appended to and would otherwise keep
                // entries from an earlier room.
                v.LeaveRoom();
                v.inRoom = true;
                v.room = m.name;
                v.open = m.open;
                v.visible = m.visible;
                v.properties = m.properties;
                for (const auto& p : m.players) v.players.emplace_back(p.actor, p.properties);
                v.master = m.masterActor;
                v.local = m.localActor;
                for (const auto& o : m.objects) v.objects[o.viewId] = o.owner;
                // The join message carries the first block of view ids; later blocks arrive as
                // ViewIdGrant.
                v.grants.emplace_back(m.viewIdBase, m.viewIdCount);
                v.masterCalls = m.masterCalls;
                v.masterKeys = m.masterKeys;
            } else if constexpr (std::is_same_v<T, LeftRoom>) v.LeaveRoom();
            else if constexpr (std::is_same_v<T, PlayerJoined>) v.players.emplace_back(m.actor, m.properties);
            else if constexpr (std::is_same_v<T, PlayerLeft>) {
                std::erase_if(v.players, [&](const auto& p) { return p.first == m.actor; });
                // The leaver's own objects go with it and the message names the master from now
                // on, so one message covers all three changes.
                std::erase_if(v.objects, [&](const auto& o) { return o.second == m.actor; });
                v.master = m.masterActor;
            } else if constexpr (std::is_same_v<T, RoomPropsChanged>) v.properties.Merge(m.properties);
            else if constexpr (std::is_same_v<T, RoomStateChanged>) {
                v.open = m.open;
                v.visible = m.visible;
            } else if constexpr (std::is_same_v<T, PlayerPropsChanged>) {
                // A change for an actor that the view does not list is ignored here; a real
                // difference shows up in CheckViews.
                if (PropertyTable* p = v.Player(m.actor)) p->Merge(m.properties);
            } else if constexpr (std::is_same_v<T, Instantiated>) {
                for (const auto& o : m.objects) v.objects[o.viewId] = o.owner;
            } else if constexpr (std::is_same_v<T, Destroyed>) v.objects.erase(m.viewId);
            else if constexpr (std::is_same_v<T, ViewIdGrant>) v.grants.emplace_back(m.base, m.count);
        }, message);
    }

    // ---- the operations

    template <class M>
    void Feed(int actor, const M& m) {
        std::vector<std::uint8_t> bytes;
        // A message that Encode refuses is dropped, so the relay never sees it and the step has no
        // effect on it. Raw bytes in Hostile are the way past that.
        if (Encode(m, bytes)) core.OnReceive(static_cast<PeerId>(actor + 1), bytes);
    }

    NetValue SomeValue(Input& in) {
        switch (in.Pick(5)) {
        case 0: return std::int32_t{in.Byte()};
        // Lengths run from 0 to 1,020 in steps of 4, so two long strings exceed the 1,536 bytes
        // set for a player.
        case 1: return std::string(static_cast<std::size_t>(in.Byte()) * 4, 'v');  // up to ~1 KB
        case 2: return std::monostate{};
        case 3: return static_cast<float>(in.Byte());
        default: return in.Byte() % 2 == 0;
        }
    }

    PropertyTable SomeTable(Input& in, bool honestWriter, const View& v) {
        PropertyTable t;
        const int n = 1 + in.Pick(3);
        for (int i = 0; i < n; ++i) {
            std::string key = kKeys[in.Pick(4)];
            // An honest actor that is not master leaves out the keys reserved for the master. The
            // table can therefore end up empty, and no value bytes are read for a skipped key.
            if (honestWriter && !v.IsMaster() && std::find(v.masterKeys.begin(), v.masterKeys.end(), key) != v.masterKeys.end()) continue;
            t.Set(key, SomeValue(in));
        }
        return t;
    }

    // Finds the first granted id that is not in use, going through the grants in order of arrival.
    // A grant with base 1016 and count 16 covers 1016 to 1031. The result 0 means that no id is
    // free.
    std::int32_t NextOwnId(View& v) {
        for (auto& [base, count] : v.grants)
            for (std::int32_t id = base; id < base + count; ++id)
                if (!v.objects.count(id)) return id;
        return 0;
    }

    // Makes one move that fits the actor's state: connect if it is not connected, do nothing until
    // it is welcomed, create or join when outside a room, and otherwise act inside the room.
    void Honest(int a, Input& in) {
        View& v = views[a];
        if (!v.connected) {
            core.OnConnect(static_cast<PeerId>(a + 1), Address(a));
            // The view is reset before Hello is fed, because the relay's answer is applied while
            // Feed runs and a later reset would wipe out the welcome.
            v = View{};
            v.connected = true;
            Feed(a, Hello{kProtocolVersion, ProtocolHash(), "1.0"});
            return;
        }
        if (!v.welcomed) return;
        if (!v.inRoom) {
            const std::string room = kRooms[in.Pick(3)];
            // Honest rooms declare "StartRound" and "Win" as master-only calls and "mk" as a
            // master-only key, which the checks in Send and Step rely on. The player limit is 2 to
            // 6.
            if (in.Pick(2) == 0) Feed(a, CreateRoom{room, static_cast<std::uint16_t>(2 + in.Pick(5)), true, true, {{"lobby", std::int32_t{1}}}, {"lobby"}, {"StartRound", "Win"}, {"mk"}});
            else Feed(a, JoinRoom{room});
            return;
        }
        switch (in.Pick(9)) {
        case 0: Feed(a, LeaveRoom{}); return;
        case 1: Feed(a, SetPlayerProps{v.local, SomeTable(in, true, v)}); return;
        case 2: {
            PropertyTable t = SomeTable(in, true, v);
            // All the picked keys may have been reserved ones, and then there is nothing to send.
            if (t.Empty()) return;
            PropertyTable expected;
            if (in.Pick(3) == 0) expected.Set("a", SomeValue(in));
            Feed(a, SetRoomProps{t, expected});
            return;
        }
        case 3: {
            const std::int32_t id = NextOwnId(v);
            // With every granted id in use, the actor spends the step asking for another block,
            // which the relay may refuse.
            if (id == 0) return Feed(a, RequestViewIds{});
            const bool scene = v.IsMaster() && in.Pick(3) == 0;
            ValueList data;
            for (int i = in.Pick(4); i > 0; --i) data.push_back(SomeValue(in));
            Feed(a, Instantiate{id, scene, "Prefabs/Tanks/T34", {}, {}, 0, data});
            // Recorded here because the snapshot lists the object and the view must match it.
            // Reading stepFailed at this point relies on the relay answering inside Feed, before
            // it returns.
            if (!stepFailed) v.objects[id] = scene ? 0 : v.local;  // the creator's own copy
            return;
        }
        case 4: {
            // Takes the lowest id the actor may destroy: its own object, or a scene object when it
            // is master. The pair is copied, and the loop is left right after the erase because
            // its iterator is no longer valid.
            for (auto [id, owner] : v.objects)
                if (owner == v.local || (owner == 0 && v.IsMaster())) {
                    Feed(a, Destroy{id});
                    v.objects.erase(id);
                    return;
                }
            return;
        }
        case 5:
        case 6: {
            std::string method = kMethods[in.Pick(4)];
            // An honest member that is not master swaps a master-only call for "Note", so a
            // master-only call sent by a non-master comes from a hostile actor.
            if (!v.IsMaster() && std::find(v.masterCalls.begin(), v.masterCalls.end(), method) != v.masterCalls.end()) method = "Note";
            const std::int32_t view = v.objects.empty() || in.Pick(2) == 0 ? kSceneView : v.objects.begin()->first;
            // Uses targets 0 to 3 with target actor 0; Hostile also picks 4 and names an actor.
            Feed(a, Rpc{view, method, static_cast<std::uint8_t>(in.Pick(4)), 0, {SomeValue(in)}});
            return;
        }
        case 7:
            for (auto [id, owner] : v.objects)
                if (owner == v.local) return Feed(a, Stream{id, in.Byte(), {1, 2, 3}});
            return;
        default: Feed(a, Ping{in.Byte()}); return;
        }
    }

    // Picks messages without regard to state, so they may come before Hello, outside a room or for
    // objects of others. The view is used merely to aim better.
    void Hostile(int a, Input& in) {
        View& v = views[a];
        const PeerId peer = static_cast<PeerId>(a + 1);
        switch (in.Pick(14)) {
        case 0:
            // The relay hears of the old connection's end before the same peer id connects again,
            // since a peer id stands for one connection at a time.
            if (v.connected) core.OnDisconnect(peer);
            v = View{};
            v.connected = true;
            core.OnConnect(peer, Address(a));
            return;
        // One time in eight the protocol hash is wrong, and about half the time the game version
        // differs from the one honest actors use.
        case 1: Feed(a, Hello{kProtocolVersion, in.Pick(8) == 0 ? 1u : ProtocolHash(), in.Pick(2) ? "1.0" : "2.0"}); return;
        // Player limits go from 1 to 10, beyond the 8 allowed. The last two lists are empty, so
        // such a room has no master-only calls or keys. Braced values are evaluated left to right,
        // so the bytes are read in a fixed order.
        case 2: Feed(a, CreateRoom{kRooms[in.Pick(3)], static_cast<std::uint16_t>(1 + in.Pick(10)), in.Pick(2) == 0, in.Pick(2) == 0, SomeTable(in, false, v), {"lobby", "a"}, {}, {}}); return;
        case 3: Feed(a, JoinRoom{kRooms[in.Pick(3)]}); return;
        case 4: Feed(a, LeaveRoom{}); return;
        case 5: Feed(a, SetRoomProps{SomeTable(in, false, v), in.Pick(2) ? PropertyTable{} : SomeTable(in, false, v)}); return;
        case 6: Feed(a, SetPlayerProps{1 + in.Pick(6), SomeTable(in, false, v)}); return;
        case 7: {
            std::int32_t id = kFirstInstantiatedViewId + in.Pick(100);
            // Half the time it prefers an id it really holds, because random ones would mostly be
            // refused before the later checks are reached.
            if (in.Pick(2) == 0) id = NextOwnId(v) ? NextOwnId(v) : id;
            ValueList data;
            // Up to seven values of as much as 1,020 characters can pass the 4,096 bytes allowed
            // for a room snapshot.
            for (int i = in.Pick(8); i > 0; --i) data.push_back(SomeValue(in));
            Feed(a, Instantiate{id, in.Pick(3) == 0, "Prefabs/Tanks/T34", {}, {}, 0, data});
            return;
        }
        case 8: Feed(a, Destroy{kFirstInstantiatedViewId + in.Pick(100)}); return;
        case 9: Feed(a, Rpc{in.Pick(2) ? kSceneView : kFirstInstantiatedViewId + in.Pick(100), kMethods[in.Pick(4)], static_cast<std::uint8_t>(in.Pick(5)), 1 + in.Pick(6), {SomeValue(in)}}); return;
        case 10: Feed(a, Stream{in.Pick(2) ? kSceneView : kFirstInstantiatedViewId + in.Pick(100), in.Byte(), {9}}); return;
        case 11: Feed(a, RequestViewIds{}); return;
        case 12: Feed(a, SetRoomState{in.Pick(2) == 0, in.Pick(2) == 0}); return;
        default: {
            // Feeds 0 to 47 bytes straight from the input, past Encode, to reach the relay's
            // handling of malformed packets.
            auto bytes = in.Take(in.Byte() % 48);
            if (!bytes.empty()) core.OnReceive(peer, bytes);
            return;
        }
        }
    }

    // The hostile actors share one address and each honest one has its own. At three peers per
    // address and five in total, the hostile side can fill three places and leaves two for the
    // honest actors.
    static std::string Address(int actor) { return actor < kHonest ? "10.0.0." + std::to_string(actor) : "10.0.1.1"; }

    // ---- the step and its checks

    void Step(Input& in) {
        // The first byte chooses the kind of step. Values below 0xF0 number 240, which gives each
        // of the six actors 40 of them; the rest stand for time.
        const std::uint8_t op = in.Byte();
        result.steps++;
        if (op >= 0xF0) {  // time passes; periodic work runs
            // Moves the clock by 1 to 1,456. For 0xF3 that is 1 + 3 * 97 = 292. The views are
            // checked afterwards because Tick may remove peers that have waited too long.
            now += 1u + (op & 0x0F) * 97u;
            core.Tick();
            return CheckViews();
        }
        stepActor = op % kActors;
        stepFailed = false;
        disconnected = false;
        // The counters are compared around the step, since a refusal may be counted without a
        // failure message going to the actor.
        const RelayStats before = core.Stats();
        // Copies, not references: these are the views as they were before the step, for the
        // comparisons below.
        std::vector<View> honestBefore(views.begin(), views.begin() + kHonest);
        std::fill(std::begin(joinedThisStep), std::end(joinedThisStep), false);
        if (stepActor < kHonest) Honest(stepActor, in);
        else Hostile(stepActor, in);
        const RelayStats after = core.Stats();
        const bool refused = stepFailed || after.refused > before.refused || after.malformed > before.malformed || after.connectionsRefused > before.connectionsRefused;
        if (refused) result.refusals++;
        // The master's key changes only in a step of that room's master.
        for (int h = 0; h < kHonest; ++h) {
            const View& was = honestBefore[h];
            const View& mover = views[stepActor];
            const bool declared = std::find(was.masterKeys.begin(), was.masterKeys.end(), "mk") != was.masterKeys.end();
            // Uses the master from before the step, because the step itself may pass that role on.
            const bool byMaster = mover.inRoom && mover.room == was.room && mover.local == was.master;
            // Applies only if the honest actor was in the same room before and after. Having
            // joined or changed rooms would bring in another room's table.
            if (declared && views[h].inRoom && was.inRoom && views[h].room == was.room && !byMaster) {
                const NetValue* a = was.properties.Find("mk");
                const NetValue* b = views[h].properties.Find("mk");
                // Counts it as a change when the key appears, disappears or gets another value;
                // both missing is equal.
                if ((a == nullptr) != (b == nullptr) || (a && b && !(*a == *b))) return Break("the master's key changed in a step of actor " + std::to_string(stepActor) + ", not the master");
            }
        }
        // A refused request must have no side effects on the others. The acting actor is left out,
        // and so are steps in which a peer was disconnected.
        if (refused && !disconnected)
            for (int h = 0; h < kHonest; ++h)
                if (h != stepActor && !(views[h] == honestBefore[h])) return Break("a refused step changed the view of honest actor " + std::to_string(h));
        CheckViews();
    }

    // Runs the relay's own audit first, then compares each honest actor's view with the snapshot
    // of the room it believes it is in.
    void CheckViews() {
        for (const std::string& line : core.Audit()) Break("audit: " + line);
        for (int h = 0; h < kHonest && result.Ok(); ++h) {
            const View& v = views[h];
            if (!v.inRoom) continue;
            JoinedRoom s;
            if (!core.Snapshot(v.room, s)) return Break("honest actor " + std::to_string(h) + " is in room '" + v.room + "' that the relay does not have");
            // Players are compared as a list, so their order must match the relay's too. Objects
            // go into a map by id, which makes their order irrelevant.
            std::vector<std::pair<std::int32_t, PropertyTable>> players;
            for (const auto& p : s.players) players.emplace_back(p.actor, p.properties);
            std::map<std::int32_t, std::int32_t> objects;
            for (const auto& o : s.objects) objects[o.viewId] = o.owner;
            if (!(v.properties == s.properties)) Break("honest actor " + std::to_string(h) + ": room properties differ from the relay's");
            if (v.players != players) Break("honest actor " + std::to_string(h) + ": player list differs from the relay's");
            if (v.master != s.masterActor) Break("honest actor " + std::to_string(h) + ": master differs from the relay's");
            if (v.objects != objects) Break("honest actor " + std::to_string(h) + ": objects differ from the relay's");
            if (v.open != s.open || v.visible != s.visible) Break("honest actor " + std::to_string(h) + ": room state differs");
        }
    }

    // Adds a line only while the result is still Ok, so later faults that follow from the first do
    // not bury it. The step number in front tells how far to replay the input.
    void Break(const std::string& what) {
        if (result.Ok()) result.broken.push_back("step " + std::to_string(result.steps) + ": " + what);
    }

    // The relay's clock, moved only by time steps, so a run does not depend on real time.
    std::uint32_t now = 1;
    RelayCore core;
    std::vector<View> views = std::vector<View>(kActors);
    int stepActor = 0;
    bool stepFailed = false;
    bool disconnected = false;
    bool joinedThisStep[kActors] = {};
    Result result;
};

} // namespace

// Builds a new Driver for each input, so no state carries over from one run to the next.
Result Run(std::span<const std::uint8_t> input) {
    Input in(input);
    Driver driver;
    return driver.Run(in);
}

// Makes steps groups of nine bytes, so 100 gives 900. The engine's output is fixed by the C++
// standard and used without a distribution, so a seed gives the same bytes on every platform.
std::vector<std::uint8_t> Program(std::uint32_t seed, int steps) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < steps; ++i) {
        // Mostly operations, now and then time; each operation takes a handful of bytes.
        bytes.push_back(random() % 10 == 0 ? static_cast<std::uint8_t>(0xF0 | (random() % 16)) : static_cast<std::uint8_t>(random() % 0xF0));
        // Operations read as many bytes as they need, not always eight. Bytes left over are taken
        // as the next operation, so the number of steps run can differ from the number asked for.
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    return bytes;
}

} // namespace af::net::scenario
