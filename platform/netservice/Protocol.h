#pragma once
// The relay protocol, declared once. Each message is a row of AF_NET_UP_MESSAGES (client to
// server) or AF_NET_DOWN_MESSAGES (server to client) with its id and delivery, and its fields
// are one AF_NET_FIELDS_<Name> list: kind, name, and the bounds a reader enforces (a range for
// numbers, a length or count for strings, blobs, tables and lists). From these lists come the
// structs, their one Serialize (used by writer, reader and describer alike) and the protocol
// hash checked at the handshake, so reader and writer cannot drift.
//
// A datagram is one message: a one-byte id, then the fields in order. Reliable messages travel
// on ENet channel 0 (ordered); the state streams and pings on channel 1 (unreliable, sequenced).
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Wire.h"

namespace af::net {

inline constexpr std::uint32_t kProtocolVersion = 2;
inline constexpr int kMaxNameBytes = 64;
inline constexpr int kMaxPathBytes = 128;
inline constexpr int kMaxPlayersCap = 255;
inline constexpr int kMaxStreamBytes = 1200;
// A stream batch is sent when it grows past this, so that it fits one datagram.
inline constexpr int kStreamBatchBytes = 1100;
// Rooms in one page of the lobby's room list; a list of more rooms goes as several pages.
inline constexpr int kMaxRoomsPerPage = 1024;
inline constexpr int kMaxObjects = 8192;
// Names a room declares as its master's alone: remote-call methods and room property keys.
inline constexpr int kMaxDeclaredNames = 64;
// View ids below this are the scene's authored objects (the matchmaker, the round controller):
// they exist on every client without instantiation and are controlled by the master client.
inline constexpr std::int32_t kFirstInstantiatedViewId = 1000;

enum class Delivery : std::uint8_t { Reliable, Unreliable };
enum class RpcTarget : std::uint8_t { All = 0, Others = 1, AllBuffered = 2, OthersBuffered = 3, Player = 4 };
enum class Operation : std::uint8_t {
    CreateRoom = 1, JoinRoom = 2, SetRoomProperties = 3, Instantiate = 4, SetPlayerProperties = 5, RemoteCall = 6,
    RequestViewIds = 7
};
enum class FailCode : std::uint8_t {
    None = 0, NameTaken = 1, NotFound = 2, Full = 3, Closed = 4, TooManyRooms = 5, Invalid = 6,
    ConditionFailed = 7, NotInRoom = 8, VersionMismatch = 9, ServerFull = 10,
    NotAllowed = 11,      // the room reserves it to its master
    OverBudget = 12,      // a byte or count budget of the player, the room or the server
    TooManyFromAddress = 13,
    TimedOut = 14,
};

inline constexpr long long kI32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr long long kI32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr long long kU32Max = std::numeric_limits<std::uint32_t>::max();
inline constexpr long long kFloatBig = 1LL << 40;

// ---- records inside messages

#define AF_NET_FIELDS_RoomEntry(F)                 \
    F(Str, name, 1, kMaxNameBytes)                 \
    F(U16, playerCount, 0, kMaxPlayersCap)         \
    F(U16, maxPlayers, 1, kMaxPlayersCap)          \
    F(Bool, open, 0, 1)                            \
    F(Bool, visible, 0, 1)                         \
    F(Props, properties, 0, kMaxTableEntries)

#define AF_NET_FIELDS_PlayerEntry(F) \
    F(I32, actor, 1, kI32Max)        \
    F(Props, properties, 0, kMaxTableEntries)

#define AF_NET_FIELDS_ObjectEntry(F)                \
    F(I32, viewId, kFirstInstantiatedViewId, kI32Max) \
    F(I32, owner, 0, kI32Max)                       \
    F(Str, templatePath, 1, kMaxPathBytes)          \
    F(Vec, position, 0, 0)                          \
    F(Rot, rotation, 0, 0)                          \
    F(U8, group, 0, 255)                            \
    F(Values, data, 0, kMaxValueListEntries)        \
    F(I32, creator, 0, kI32Max)

#define AF_NET_FIELDS_StreamRecord(F)              \
    F(I32, viewId, 1, kI32Max)                      \
    F(I32, sender, 1, kI32Max)                      \
    F(U16, sequence, 0, 65535)                      \
    F(Blob, payload, 1, kMaxStreamBytes)

#define AF_NET_RECORDS(R) R(RoomEntry) R(PlayerEntry) R(ObjectEntry) R(StreamRecord)

// ---- client to server: name, id, delivery

#define AF_NET_UP_MESSAGES(M)          \
    M(Hello, 1, Reliable)              \
    M(JoinLobby, 2, Reliable)          \
    M(LeaveLobby, 3, Reliable)         \
    M(CreateRoom, 4, Reliable)         \
    M(JoinRoom, 5, Reliable)           \
    M(LeaveRoom, 6, Reliable)          \
    M(SetRoomProps, 7, Reliable)       \
    M(SetRoomState, 8, Reliable)       \
    M(SetPlayerProps, 9, Reliable)     \
    M(Instantiate, 10, Reliable)       \
    M(Destroy, 11, Reliable)           \
    M(Rpc, 12, Reliable)               \
    M(Stream, 13, Unreliable)          \
    M(Ping, 14, Unreliable)            \
    M(RequestViewIds, 15, Reliable)

#define AF_NET_FIELDS_Hello(F)             \
    F(U32, protocolVersion, 0, kU32Max)    \
    F(U32, protocolHash, 0, kU32Max)       \
    F(Str, gameVersion, 1, 32)
#define AF_NET_FIELDS_JoinLobby(F)
#define AF_NET_FIELDS_LeaveLobby(F)
#define AF_NET_FIELDS_CreateRoom(F)                 \
    F(Str, name, 0, kMaxNameBytes)                  \
    F(U16, maxPlayers, 1, kMaxPlayersCap)           \
    F(Bool, open, 0, 1)                             \
    F(Bool, visible, 0, 1)                          \
    F(Props, properties, 0, kMaxTableEntries)       \
    F(Strs, lobbyKeys, 0, 32)                       \
    F(Strs, masterCalls, 0, kMaxDeclaredNames)      \
    F(Strs, masterKeys, 0, kMaxDeclaredNames)
#define AF_NET_FIELDS_JoinRoom(F) F(Str, name, 1, kMaxNameBytes)
#define AF_NET_FIELDS_LeaveRoom(F)
// A non-empty `expected` makes the update conditional: applied only if every expected key
// still holds the expected value (a null expectation means "absent").
#define AF_NET_FIELDS_SetRoomProps(F)               \
    F(Props, properties, 1, kMaxTableEntries)       \
    F(Props, expected, 0, kMaxTableEntries)
#define AF_NET_FIELDS_SetRoomState(F) F(Bool, open, 0, 1) F(Bool, visible, 0, 1)
#define AF_NET_FIELDS_SetPlayerProps(F)             \
    F(I32, actor, 1, kI32Max)                       \
    F(Props, properties, 1, kMaxTableEntries)
#define AF_NET_FIELDS_Instantiate(F)                \
    F(I32, viewId, kFirstInstantiatedViewId, kI32Max) \
    F(Bool, sceneOwned, 0, 1)                       \
    F(Str, templatePath, 1, kMaxPathBytes)          \
    F(Vec, position, 0, 0)                          \
    F(Rot, rotation, 0, 0)                          \
    F(U8, group, 0, 255)                            \
    F(Values, data, 0, kMaxValueListEntries)
#define AF_NET_FIELDS_Destroy(F) F(I32, viewId, 1, kI32Max)
// No sender field: the server stamps the sender, a client cannot name one. Nor does a call say
// whether it is master-only: the room declared that when it was created (CreateRoom.masterCalls).
#define AF_NET_FIELDS_Rpc(F)                        \
    F(I32, viewId, 1, kI32Max)                      \
    F(Str, method, 1, kMaxNameBytes)                \
    F(U8, target, 0, 4)                             \
    F(I32, targetActor, 0, kI32Max)                 \
    F(Values, args, 0, kMaxValueListEntries)
#define AF_NET_FIELDS_Stream(F)                     \
    F(I32, viewId, 1, kI32Max)                      \
    F(U16, sequence, 0, 65535)                      \
    F(Blob, payload, 1, kMaxStreamBytes)
#define AF_NET_FIELDS_Ping(F) F(U32, clientTime, 0, kU32Max)
#define AF_NET_FIELDS_RequestViewIds(F)

// ---- server to client

#define AF_NET_DOWN_MESSAGES(M)          \
    M(Welcome, 64, Reliable)             \
    M(Refused, 65, Reliable)             \
    M(RoomList, 66, Reliable)            \
    M(JoinedLobby, 67, Reliable)         \
    M(JoinedRoom, 68, Reliable)          \
    M(OpFailed, 69, Reliable)            \
    M(LeftRoom, 70, Reliable)            \
    M(PlayerJoined, 71, Reliable)        \
    M(PlayerLeft, 72, Reliable)          \
    M(RoomPropsChanged, 73, Reliable)    \
    M(RoomStateChanged, 74, Reliable)    \
    M(PlayerPropsChanged, 75, Reliable)  \
    M(Instantiated, 76, Reliable)        \
    M(Destroyed, 77, Reliable)           \
    M(RpcEvent, 78, Reliable)            \
    M(StreamEvent, 79, Unreliable)       \
    M(Pong, 80, Unreliable)              \
    M(ViewIdGrant, 81, Reliable)         \
    M(StreamBatch, 82, Unreliable)

#define AF_NET_FIELDS_Welcome(F) F(U32, serverTime, 0, kU32Max)
#define AF_NET_FIELDS_Refused(F) F(U8, code, 0, 255) F(Str, reason, 0, 256)
// One page of the room list; the pages of one list arrive in order, the last one marked.
#define AF_NET_FIELDS_RoomList(F) F(U16, page, 0, 65535) F(Bool, last, 0, 1) F(List, rooms, 0, kMaxRoomsPerPage)
#define AF_NET_FIELDS_JoinedLobby(F)
#define AF_NET_FIELDS_JoinedRoom(F)                 \
    F(Str, name, 1, kMaxNameBytes)                  \
    F(Bool, created, 0, 1)                          \
    F(U16, maxPlayers, 1, kMaxPlayersCap)           \
    F(Bool, open, 0, 1)                             \
    F(Bool, visible, 0, 1)                          \
    F(Props, properties, 0, kMaxTableEntries)       \
    F(Strs, lobbyKeys, 0, 32)                       \
    F(Strs, masterCalls, 0, kMaxDeclaredNames)      \
    F(Strs, masterKeys, 0, kMaxDeclaredNames)       \
    F(I32, localActor, 1, kI32Max)                  \
    F(I32, masterActor, 1, kI32Max)                 \
    F(List, players, 1, kMaxPlayersCap)             \
    F(List, objects, 0, kMaxObjects)                \
    F(I32, viewIdBase, kFirstInstantiatedViewId, kI32Max) \
    F(I32, viewIdCount, 1, 1 << 20)
#define AF_NET_FIELDS_OpFailed(F) F(U8, operation, 0, 255) F(U8, code, 0, 255) F(Str, reason, 0, 256)
#define AF_NET_FIELDS_LeftRoom(F)
#define AF_NET_FIELDS_PlayerJoined(F) F(I32, actor, 1, kI32Max) F(Props, properties, 0, kMaxTableEntries)
#define AF_NET_FIELDS_PlayerLeft(F) F(I32, actor, 1, kI32Max) F(I32, masterActor, 0, kI32Max)
#define AF_NET_FIELDS_RoomPropsChanged(F) F(I32, sender, 1, kI32Max) F(Props, properties, 1, kMaxTableEntries)
#define AF_NET_FIELDS_RoomStateChanged(F) F(I32, sender, 1, kI32Max) F(Bool, open, 0, 1) F(Bool, visible, 0, 1)
#define AF_NET_FIELDS_PlayerPropsChanged(F) F(I32, actor, 1, kI32Max) F(Props, properties, 1, kMaxTableEntries)
#define AF_NET_FIELDS_Instantiated(F) F(List, objects, 1, 1)
#define AF_NET_FIELDS_Destroyed(F) F(I32, viewId, 1, kI32Max)
#define AF_NET_FIELDS_RpcEvent(F)                   \
    F(I32, viewId, 1, kI32Max)                      \
    F(Str, method, 1, kMaxNameBytes)                \
    F(I32, sender, 1, kI32Max)                      \
    F(U32, serverTime, 0, kU32Max)                  \
    F(Values, args, 0, kMaxValueListEntries)
#define AF_NET_FIELDS_StreamEvent(F)                \
    F(I32, viewId, 1, kI32Max)                      \
    F(I32, sender, 1, kI32Max)                      \
    F(U16, sequence, 0, 65535)                      \
    F(Blob, payload, 1, kMaxStreamBytes)
#define AF_NET_FIELDS_Pong(F) F(U32, clientTime, 0, kU32Max) F(U32, serverTime, 0, kU32Max)
// The state records a room's controllers sent during one batching interval, shared by every
// player of the room (a client skips its own).
#define AF_NET_FIELDS_StreamBatch(F) F(List, records, 1, 256)
#define AF_NET_FIELDS_ViewIdGrant(F) F(I32, base, kFirstInstantiatedViewId, kI32Max) F(I32, count, 1, 1 << 20)

// ---- generated structs

namespace wire {
using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using I32 = std::int32_t;
using F32 = float;
using Bool = bool;
using Str = std::string;
using Blob = std::vector<std::uint8_t>;
using Vec = NetVector3;
using Rot = NetRotation;
using Props = PropertyTable;
using Values = ValueList;
using Strs = std::vector<std::string>;
} // namespace wire

struct RoomEntry;
struct PlayerEntry;
struct ObjectEntry;
struct StreamRecord;

namespace wire {
using rooms_List = std::vector<RoomEntry>;
using players_List = std::vector<PlayerEntry>;
using objects_List = std::vector<ObjectEntry>;
using records_List = std::vector<StreamRecord>;
}

#define AF_NET_DECLARE(kind, name, lo, hi) AF_NET_DECLARE_##kind(name)
#define AF_NET_DECLARE_U8(name) wire::U8 name{};
#define AF_NET_DECLARE_U16(name) wire::U16 name{};
#define AF_NET_DECLARE_U32(name) wire::U32 name{};
#define AF_NET_DECLARE_I32(name) wire::I32 name{};
#define AF_NET_DECLARE_F32(name) wire::F32 name{};
#define AF_NET_DECLARE_Bool(name) wire::Bool name{};
#define AF_NET_DECLARE_Str(name) wire::Str name{};
#define AF_NET_DECLARE_Blob(name) wire::Blob name{};
#define AF_NET_DECLARE_Vec(name) wire::Vec name{};
#define AF_NET_DECLARE_Rot(name) wire::Rot name{};
#define AF_NET_DECLARE_Props(name) wire::Props name{};
#define AF_NET_DECLARE_Values(name) wire::Values name{};
#define AF_NET_DECLARE_Strs(name) wire::Strs name{};
#define AF_NET_DECLARE_List(name) wire::name##_List name{};

#define AF_NET_SERIALIZE(kind, name, lo, hi) \
    if (!s.kind(name, lo, hi, #name)) return false;

#define AF_NET_DEFINE_RECORD(Name)                               \
    struct Name {                                                \
        AF_NET_FIELDS_##Name(AF_NET_DECLARE)                     \
        template <class S> bool Serialize(S& s) {                \
            AF_NET_FIELDS_##Name(AF_NET_SERIALIZE) return true;  \
        }                                                        \
    };
AF_NET_RECORDS(AF_NET_DEFINE_RECORD)

#define AF_NET_DEFINE_MESSAGE(Name, Id, How)                     \
    struct Name {                                                \
        static constexpr std::uint8_t kId = Id;                  \
        static constexpr const char* kName = #Name;              \
        static constexpr Delivery kDelivery = Delivery::How;     \
        AF_NET_FIELDS_##Name(AF_NET_DECLARE)                     \
        template <class S> bool Serialize(S& s) {                \
            AF_NET_FIELDS_##Name(AF_NET_SERIALIZE) return true;  \
        }                                                        \
    };
AF_NET_UP_MESSAGES(AF_NET_DEFINE_MESSAGE)
AF_NET_DOWN_MESSAGES(AF_NET_DEFINE_MESSAGE)

#define AF_NET_VARIANT_ENTRY(Name, Id, How) , Name
using ClientMessage = std::variant<std::monostate AF_NET_UP_MESSAGES(AF_NET_VARIANT_ENTRY)>;
using ServerMessage = std::variant<std::monostate AF_NET_DOWN_MESSAGES(AF_NET_VARIANT_ENTRY)>;
#undef AF_NET_VARIANT_ENTRY

// ---- the one encoder and decoder

// Appends the message (id + fields) to `out`. Fails, with a reason, only if a field breaks its
// bounds: a sender never puts on the wire what a reader would refuse.
template <class M>
bool Encode(const M& message, std::vector<std::uint8_t>& out, std::string* error = nullptr) {
    out.clear();
    out.push_back(M::kId);
    WireWriter writer(out);
    if (const_cast<M&>(message).Serialize(writer)) return true;
    if (error) *error = std::string(M::kName) + "." + writer.Error();
    out.clear();
    return false;
}

// Decodes one datagram. On failure `error` names the message, the field and the reason.
bool Decode(std::span<const std::uint8_t> bytes, ClientMessage& out, std::string& error);
bool Decode(std::span<const std::uint8_t> bytes, ServerMessage& out, std::string& error);

const char* MessageName(std::uint8_t id);
// FNV-1a of the description of every message and record (names, kinds, bounds, ids).
std::uint32_t ProtocolHash();
std::string ProtocolDescription();

} // namespace af::net
