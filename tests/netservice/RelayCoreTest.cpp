// RelayCore on its own, with a transport that records what each peer is sent: the view-id space
// under a rejoin loop, the lobby list of a thousand rooms, and the audit after each.
#include <gtest/gtest.h>

#include <map>

#include "platform/engine/Log.h"
#include "platform/netservice/RelayCore.h"

namespace af::net {
namespace {

// Stands in for the network. It decodes each send once and files a copy under every receiver, so
// any output of the relay that cannot be decoded fails the test on the spot.
struct Recorder final : RelayTransport {
    std::map<PeerId, std::vector<ServerMessage>> received;
    std::vector<PeerId> disconnected;
    std::size_t largest = 0;
    void Send(std::span<const PeerId> to, std::span<const std::uint8_t> bytes, Delivery) override {
        ServerMessage m;
        std::string error;
        ASSERT_TRUE(Decode(bytes, m, error)) << error;
        // Sizes are taken from the encoded bytes, before fan-out, because the limit under test is
        // on a single message.
        largest = std::max(largest, bytes.size());
        for (PeerId p : to) received[p].push_back(m);
    }
    void Disconnect(PeerId peer) override { disconnected.push_back(peer); }
    template <class M>
    std::vector<M> All(PeerId peer) const {
        std::vector<M> out;
        // Checked first because at() throws for a peer that was never sent anything.
        if (!received.count(peer)) return out;
        for (const auto& m : received.at(peer))
            if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
        return out;
    }
};

struct Core : ::testing::Test {
    Log::Sink previous;
    Recorder transport;
    // The relay's clock. Neither test moves it, so all their messages arrive at the same moment.
    std::uint32_t now = 1;
    std::unique_ptr<RelayCore> core;

    // Silences the log during a test and keeps the former sink, which TearDown puts back for
    // whatever runs next.
    void SetUp() override { previous = Log::SetSink([](LogLevel, std::string_view) {}); }
    void TearDown() override { Log::SetSink(previous); }
    // Replaces the relay but not the transport, whose records carry over. A test that calls it
    // twice should use new peer numbers, or old messages will show up in its counts.
    void Start(RelaySettings settings) { core = std::make_unique<RelayCore>(settings, transport, [this] { return now; }); }
    template <class M>
    void Feed(PeerId peer, const M& m) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        core->OnReceive(peer, bytes);
    }
    // Brings a peer to the point where it may use the lobby: connected, and greeted with the
    // matching protocol version and hash.
    void Welcome(PeerId peer) {
        core->OnConnect(peer);
        Feed(peer, Hello{kProtocolVersion, ProtocolHash(), "1.0"});
    }
};

TEST_F(Core, ViewIdsStayInTheRoomsSpaceThroughEndlessRejoins) {
    // Big blocks so that a counter without reuse would pass INT32_MAX within 2,048 grants.
    RelaySettings s;
    // 2,048 blocks of 1,048,576 ids make 2,147,483,648, one more than INT32_MAX. The loop takes
    // 12,000 blocks, so it can pass only if blocks are reused.
    s.viewIdBlock = 1 << 20;
    // Each round uses the whole allowance: one block with the join and three by request. The leave
    // at the end has to return all four.
    s.maxViewIdBlocksPerPlayer = 4;
    // Peer 2 sends 15,001 messages while the clock stands still, so the burst allowance must be
    // far above that.
    s.floodBurst = 1 << 24;
    Start(s);
    Welcome(1);
    Welcome(2);
    Feed(1, CreateRoom{"ids", 4, true, true, {}, {}, {}, {}});
    for (int round = 0; round < 3000; ++round) {
        Feed(2, JoinRoom{"ids"});
        for (int k = 0; k < 3; ++k) Feed(2, RequestViewIds{});
        Feed(2, LeaveRoom{});
    }
    const auto joins = transport.All<JoinedRoom>(2);
    ASSERT_EQ(joins.size(), 3000u) << "every rejoin got its room";
    const auto grants = transport.All<ViewIdGrant>(2);
    ASSERT_EQ(grants.size(), 9000u);
    for (const auto& g : grants) {
        EXPECT_GE(g.base, kFirstInstantiatedViewId);
        // Added up in 64 bits so that an id range that is too high shows as a large number and
        // does not overflow. The bound is 2,146,436,072, still below INT32_MAX.
        EXPECT_LE(static_cast<std::int64_t>(g.base) + g.count, 1000 + 2047LL * (1 << 20)) << "inside the room's id space";
    }
    EXPECT_TRUE(core->Audit().empty());

    // A full id space refuses, with a reason, and a freed block is granted again.
    RelaySettings small;
    // Peer 3 takes one block by creating the room, and peer 4 takes the other two, by joining and
    // by one request. Peer 5 then finds none left.
    small.viewIdBlocksPerRoom = 3;
    Start(small);
    Welcome(3);
    Welcome(4);
    Welcome(5);
    Feed(3, CreateRoom{"tight", 4, true, true, {}, {}, {}, {}});
    Feed(4, JoinRoom{"tight"});
    Feed(4, RequestViewIds{});
    Feed(5, JoinRoom{"tight"});
    ASSERT_EQ(transport.All<OpFailed>(5).size(), 1u);
    EXPECT_EQ(transport.All<OpFailed>(5)[0].reason, "room 'tight' has no view ids left");
    // Peer 4 already holds two blocks, but the room has no third to give, so this request must
    // fail as Full.
    Feed(4, RequestViewIds{});
    EXPECT_EQ(transport.All<OpFailed>(4).back().code, static_cast<std::uint8_t>(FailCode::Full));
    Feed(4, LeaveRoom{});
    // The join that failed before must now succeed, because peer 4's leave returned its blocks.
    Feed(5, JoinRoom{"tight"});
    ASSERT_EQ(transport.All<JoinedRoom>(5).size(), 1u);
    EXPECT_EQ(transport.All<JoinedRoom>(5)[0].viewIdBase, 2000) << "the leaver's first block, reused";
    EXPECT_TRUE(core->Audit().empty());
}

TEST_F(Core, AThousandRoomsListInPagesOfBoundedSize) {
    RelaySettings s;
    Start(s);
    for (PeerId p = 1; p <= 1000; ++p) {
        Welcome(p);
        Feed(p, CreateRoom{"room_" + std::to_string(p), 16, true, true, {{"PropertyAlliesAmount", std::int32_t{1}}, {"PropertyEnemiesAmount", std::int32_t{2}}}, {"PropertyAlliesAmount", "PropertyEnemiesAmount"}, {}, {}});
    }
    Welcome(2000);
    // Forgets the sizes from creating the rooms, so that largest covers the listing alone.
    transport.largest = 0;
    Feed(2000, JoinLobby{});
    const auto pages = transport.All<RoomList>(2000);
    ASSERT_GE(pages.size(), 3u);
    std::size_t rooms = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages must arrive in order, numbered from 0, with the last flag on the final page and on
        // no other. The sum of rooms below then shows that none is lost or listed twice in number.
        EXPECT_EQ(pages[i].page, i);
        EXPECT_EQ(pages[i].last, i + 1 == pages.size());
        rooms += pages[i].rooms.size();
    }
    EXPECT_EQ(rooms, 1000u);
    EXPECT_LE(transport.largest, 17u * 1024) << "a page is one datagram's worth";
    EXPECT_TRUE(core->Audit().empty());
}

} // namespace
} // namespace af::net
