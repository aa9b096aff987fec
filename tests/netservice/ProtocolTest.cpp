// The protocol table's one encoder and decoder: round trips, bounds, ranges, the hash.
#include <gtest/gtest.h>

#include "platform/netservice/Protocol.h"

namespace af::net {
namespace {

// Sends a message through bytes and back. Variant is ClientMessage or ServerMessage and decides
// which set of message ids Decode accepts. The checks do not stop the test, but std::get throws if
// the decoded message is of another type, so no wrong value is returned.
template <class Variant, class M>
M RoundTrip(const M& message) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Encode(message, bytes, &error)) << error;
    Variant decoded;
    EXPECT_TRUE(Decode(bytes, decoded, error)) << error;
    EXPECT_TRUE(std::holds_alternative<M>(decoded));
    return std::get<M>(decoded);
}

TEST(NetProtocol, ValuesAndTablesRoundTripInOrder) {
    // The arguments hold one value of each of seven kinds: integer, float, bool, string, vector,
    // rotation and the empty value. Comparing args as a whole then checks kind, content and order
    // together.
    Rpc rpc{1001, "TakeDamage", static_cast<std::uint8_t>(RpcTarget::Player), 3,
            {std::int32_t{-7}, 2.5f, true, std::string("Player1234"), NetVector3{1, 2, 3}, NetRotation{0, 0.7f, 0, 0.7f}, std::monostate{}}};
    Rpc back = RoundTrip<ClientMessage>(rpc);
    EXPECT_EQ(back.viewId, 1001);
    EXPECT_EQ(back.method, "TakeDamage");
    EXPECT_EQ(back.targetActor, 3);
    EXPECT_EQ(back.args, rpc.args);

    SetRoomProps props;
    props.properties = {{"PropertyAlliesAmount", std::int32_t{1}}, {"PropertyMapKey", std::string("Map_1")}, {"PropertyRoundDuration", 300.0f}};
    props.expected = {{"PropertyAlliesAmount", std::int32_t{0}}};
    SetRoomProps p2 = RoundTrip<ClientMessage>(props);
    ASSERT_EQ(p2.properties.Size(), 3u);
    // Looks at entries by position because the order of keys must survive the trip, not just their
    // values.
    EXPECT_EQ(p2.properties.Entries()[0].first, "PropertyAlliesAmount");
    EXPECT_EQ(p2.properties.Entries()[2].first, "PropertyRoundDuration");
    EXPECT_EQ(p2.expected, props.expected);
}

TEST(NetProtocol, NestedRecordsRoundTrip) {
    JoinedRoom joined;
    joined.name = "room_x";
    joined.maxPlayers = 16;
    joined.localActor = 2;
    joined.masterActor = 1;
    // The second player has an empty table, so a list element with zero entries is covered as
    // well.
    joined.players = {PlayerEntry{1, {{"PropertyPlayerTeam", std::int32_t{0}}}}, PlayerEntry{2, {}}};
    joined.objects = {ObjectEntry{1000, 1, "Prefabs/Tanks/T34", {}, {}, 0, {}, 1}};
    joined.viewIdBase = 2000;
    joined.viewIdCount = 1000;
    JoinedRoom back = RoundTrip<ServerMessage>(joined);
    ASSERT_EQ(back.players.size(), 2u);
    // The stored team is 0, so the default of -1 tells a lost key from a real zero.
    EXPECT_EQ(back.players[0].properties.GetInt("PropertyPlayerTeam", -1), 0);
    ASSERT_EQ(back.objects.size(), 1u);
    EXPECT_EQ(back.objects[0].templatePath, "Prefabs/Tanks/T34");
}

TEST(NetProtocol, EveryTruncationIsRefused) {
    Instantiate inst{1000, false, "Prefabs/Tanks/Tiger", {1, 2, 3}, {0, 0, 0, 1}, 0, {std::int32_t{5}, std::string("x")}};
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Encode(inst, bytes));
    // Cuts the message at every length from 0 to one byte short of complete. Each cut must fail
    // and give a reason, whichever field it falls in.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ClientMessage m;
        std::string error;
        EXPECT_FALSE(Decode(std::span(bytes.data(), n), m, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    // The opposite case: a complete message with one extra byte must be refused too, so Decode has
    // to use up its whole input.
    bytes.push_back(0);
    ClientMessage m;
    std::string error;
    EXPECT_FALSE(Decode(bytes, m, error));
    EXPECT_NE(error.find("trailing"), std::string::npos) << error;
}

TEST(NetProtocol, RangesAndKindsAreChecked) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    Rpc bad{1, "X", 9, 0, {}};  // target outside 0..4
    EXPECT_FALSE(Encode(bad, bytes, &error));
    EXPECT_NE(error.find("target"), std::string::npos) << error;

    // Encode refuses a bad target, so the bad bytes have to be made by changing a good message.
    // The offset adds 1 byte of message id, 4 of viewId, 2 of string length and 1 for "X", which
    // puts the target at index 8.
    Rpc good{1, "X", 0, 0, {}};
    ASSERT_TRUE(Encode(good, bytes));
    auto forged = bytes;
    forged[1 + 4 + 2 + 1] = 7;  // the target byte after viewId and the method "X"
    ClientMessage m;
    EXPECT_FALSE(Decode(forged, m, error));
    EXPECT_NE(error.find("Rpc.target"), std::string::npos) << error;

    ClientMessage unknown;
    std::vector<std::uint8_t> junk{200, 1, 2};
    EXPECT_FALSE(Decode(junk, unknown, error));
    std::vector<std::uint8_t> serverId{Welcome::kId, 0, 0, 0, 0};
    EXPECT_FALSE(Decode(serverId, unknown, error)) << "a server message is not a client message";

    // A table with the same key twice.
    SetRoomProps props;
    props.properties = {{"a", std::int32_t{1}}, {"b", std::int32_t{2}}};
    ASSERT_TRUE(Encode(props, bytes));
    auto dup = bytes;
    dup[1 + 2 + 2] = 'a';  // second key's first byte... find it
    // Turns every 'b' from offset 5 onwards into 'a', so both keys read "a". The integers 1 and 2
    // contain no byte equal to 'b', which is 98, so the values are untouched.
    for (std::size_t i = 5; i < dup.size(); ++i)
        if (dup[i] == 'b') dup[i] = 'a';
    EXPECT_FALSE(Decode(dup, unknown, error));
    EXPECT_NE(error.find("duplicate"), std::string::npos) << error;

    // A NaN float in a position is refused; a bool must be 0 or 1.
    Instantiate inst{1000, false, "p", {0, 0, 0}, {}, 0, {}};
    ASSERT_TRUE(Encode(inst, bytes));
    auto nan = bytes;
    // The position follows 1 byte of id, 4 of viewId, 1 of scene flag, 2 of length and 1 for "p",
    // so its first float starts at index 9. The bytes 00 00 C0 7F are the little-endian form of
    // 0x7FC00000, a quiet NaN.
    const std::size_t posOffset = 1 + 4 + 1 + 2 + 1;
    nan[posOffset] = 0x00; nan[posOffset + 1] = 0x00; nan[posOffset + 2] = 0xC0; nan[posOffset + 3] = 0x7F;
    EXPECT_FALSE(Decode(nan, unknown, error));
    auto badBool = bytes;
    // Index 5 is the scene flag, right after the id byte and the four bytes of viewId.
    badBool[1 + 4] = 2;
    EXPECT_FALSE(Decode(badBool, unknown, error));
}

TEST(NetProtocol, HashCoversTheTable) {
    EXPECT_NE(ProtocolHash(), 0u);
    // Two calls must agree, since the hash is sent in Hello and has to be the same each time it is
    // computed.
    EXPECT_EQ(ProtocolHash(), ProtocolHash());
    const std::string text = ProtocolDescription();
    // These fragments pin the names, numbers and field text of a few entries, so changing one of
    // them in the table fails here.
    EXPECT_NE(text.find("Rpc#12 R(I32 viewId"), std::string::npos) << text;
    EXPECT_NE(text.find("StreamEvent#79 U"), std::string::npos);
    EXPECT_NE(text.find("List players 1 255{I32 actor"), std::string::npos);
    EXPECT_STREQ(MessageName(Hello::kId), "Hello");
}

} // namespace
} // namespace af::net
