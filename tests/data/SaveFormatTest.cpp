/*
 * Tests the binary save format below the level of the game record: encoding, decoding and the
 * refusal of damaged or hostile bytes. A file is a header with a checksum followed by a payload in
 * which records name their type and fields, so a reader can match fields by name. Some tests go
 * through the whole file, while others feed the payload parser directly, because the checksum
 * would otherwise catch the damage first. Small local structs borrow the save's type names to
 * produce files the real structures cannot. Rejections are told apart by exception type and by a
 * fragment of the message.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DataTestSupport.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveData.h"
#include "game/data/SaveDataContainer.h"

using namespace Assets::Scripts;

namespace {

// The span does not own the bytes. Passing a temporary string inside a call is fine, as it lives
// until the full expression ends, but a span kept in a variable would outlast it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

SaveData SampleSave() {
    PlayerData record = datatest::AuthoredRecord();
    // 987.5 is exact in a float, so it can survive the round trip without rounding.
    record.gold = 987.5f;
    record.ammoAmount = 12;
    record.repairKit = {3, 55};
    record.tanks[2].unlock = true;
    record.tanks[2].FindProgress(UpgradeData::UpgradeType::reload)->upgradeProgress = 4;
    record.missions[5].unlock = true;
    record.tankCrew.tankCrewMembers[3].setup[1].unlock = true;
    record.tankCrew.tankCrewMembers[3].upgradeProgress = 6;
    return SaveDataContainer::BuildSave(record);
}

// Test-only records that describe themselves under the save's type names, to write files the
// game itself never writes: an extra field, a missing field, other kinds.
struct RepairKitWithExtra {
    std::int32_t amount = 4;
    std::string sticker = "from the future";
    std::int32_t price = 60;
    template <typename A>
    void Serialize(A& ar) {
        ar("amount", amount);
        // The unknown field sits between two known ones, so the reader has to step over its value
        // correctly to find the price at all.
        ar("sticker", sticker);
        ar("price", price);
    }
    static constexpr const char* TypeName = "RepairKit";
};

struct SaveDataFuture {
    float Gold = 10;
    // An unknown array needs more than skipping a fixed number of bytes; its elements have to be
    // consumed as well.
    std::vector<std::int32_t> Trophies = {1, 2, 3};
    RepairKitWithExtra RepairKit;
    template <typename A>
    void Serialize(A& ar) {
        ar("Gold", Gold);
        ar("Trophies", Trophies);
        ar("RepairKit", RepairKit);
    }
    static constexpr const char* TypeName = "Assets.Scripts.SaveData";
};

struct SaveDataWrongKind {
    std::int32_t Gold = 10;  // an int where a float belongs
    template <typename A>
    void Serialize(A& ar) { ar("Gold", Gold); }
    static constexpr const char* TypeName = "Assets.Scripts.SaveData";
};

struct SaveDataBadEnum {
    // The enumeration is reached through a list of progress entries under the tank's type name,
    // which is why the matching test decodes this file as a TankSave.
    std::vector<UpgradeProgress> upgradeProgress;
    template <typename A>
    void Serialize(A& ar) { ar("upgradeProgress", upgradeProgress); }
    static constexpr const char* TypeName = "Assets.Scripts.TankSave";
};

struct OtherRoot {
    std::int32_t x = 1;
    template <typename A>
    void Serialize(A& ar) { ar("x", x); }
    static constexpr const char* TypeName = "Assets.Scripts.MissionSave";
};

// T is the root type the decoder is told to expect. Only SaveFormatError is caught, so any other
// exception escapes and fails the test, and FAIL covers the case where nothing is thrown.
template <typename T>
void ExpectMalformed(const std::string& file, const char* fragment) {
    try {
        DecodeSaveFile<T>(Bytes(file));
        FAIL() << "decoded";
    } catch (const SaveFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

} // namespace

TEST(SaveFormatTest, RoundTripRestoresEveryField) {
    const SaveData original = SampleSave();
    const SaveData back = DecodeSaveFile<SaveData>(Bytes(EncodeSaveFile(original)));
    // Encoding is deterministic, so equal bytes mean equal graphs; spot-check the values too.
    EXPECT_EQ(EncodeSaveFile(back), EncodeSaveFile(original));
    EXPECT_FLOAT_EQ(back.Gold, 987.5f);
    EXPECT_EQ(back.AmmoAmount, 12);
    EXPECT_EQ(back.RepairKit.amount, 3);
    EXPECT_EQ(back.RepairKit.price, 55);
    ASSERT_EQ(back.Tanks.size(), original.Tanks.size());
    EXPECT_TRUE(back.Tanks[2].unlock);
    // Index 3 is reload in enumeration order, the entry that SampleSave raised to level 4.
    EXPECT_EQ(back.Tanks[2].upgradeProgress[3].upgradeType, UpgradeData::UpgradeType::reload);
    EXPECT_EQ(back.Tanks[2].upgradeProgress[3].upgradeProgress, 4);
    EXPECT_FLOAT_EQ(back.Tanks[0].TankStatsMember.reload, original.Tanks[0].TankStatsMember.reload);
    EXPECT_TRUE(back.Missions[5].unlock);
    EXPECT_EQ(back.TankCrew.tankCrewMembers[3].upgradeProgress, 6);
    EXPECT_EQ(back.TankCrew.tankCrewMembers[3].setup[1].bonus.size(), original.TankCrew.tankCrewMembers[3].setup[1].bonus.size());
    EXPECT_EQ(back.UpgradeData.size(), 5u);
}

TEST(SaveFormatTest, RecordsCarryTypeAndFieldNamesInDeclarationOrder) {
    const std::string file = EncodeSaveFile(SampleSave());
    // Parsing stops at the generic node tree, before values are matched to structures, so the
    // names can be read as they stand in the file.
    const SaveNode root = ParseSaveFile(Bytes(file));
    EXPECT_EQ(root.text, "Assets.Scripts.SaveData");
    // The order is part of the expectation: moving a field in the declaration changes the bytes
    // written, even though reading goes by name.
    EXPECT_EQ(root.fieldNames, (std::vector<std::string>{"Gold", "Tanks", "UpgradeData", "Missions", "TankCrew", "RepairKit", "AmmoAmount"}));
    const SaveNode& tank = root.Field("Tanks")->items.at(0);
    EXPECT_EQ(tank.text, "Assets.Scripts.TankSave");
    EXPECT_EQ(tank.fieldNames.at(0), "TankStatsMember");
    // An enumeration stores its type name beside its value, which lets the decoder name the type
    // when the value is out of range.
    EXPECT_EQ(tank.Field("upgradeProgress")->items.at(0).Field("upgradeType")->text, "UpgradeData.UpgradeType");
}

TEST(SaveFormatTest, UnknownFieldsAreSkippedAndMissingOnesKeepDefaults) {
    const SaveData back = DecodeSaveFile<SaveData>(Bytes(EncodeSaveFile(SaveDataFuture{})));
    // The 10 comes from the file, which shows that the known fields were read and that the record
    // did not simply fall back to its defaults.
    EXPECT_FLOAT_EQ(back.Gold, 10.0f);
    EXPECT_EQ(back.RepairKit.amount, 4);
    EXPECT_EQ(back.RepairKit.price, 60);
    EXPECT_TRUE(back.Tanks.empty());
    EXPECT_EQ(back.AmmoAmount, 0);
}

TEST(SaveFormatTest, WrongKindsAndEnumerationsOutOfRangeAreMalformed) {
    ExpectMalformed<SaveData>(EncodeSaveFile(SaveDataWrongKind{}), "SaveData.Gold: expected a float, found a int");
    // Valid values are 0 to 4. Here 5 is the first one past the end, -1 would slip through a check
    // of the upper bound alone, and 1 << 30 is far outside.
    for (std::int32_t bad : {-1, 5, 1 << 30}) {
        SaveDataBadEnum record;
        record.upgradeProgress.emplace_back(static_cast<UpgradeData::UpgradeType>(bad), 1);
        ExpectMalformed<TankSave>(EncodeSaveFile(record), "is not a UpgradeData.UpgradeType");
    }
    SaveData crew;
    crew.TankCrew.tankCrewMembers.resize(1);
    // The four member types use 0 to 3, so 4 is the first invalid value.
    crew.TankCrew.tankCrewMembers[0].tankMemberType = static_cast<TankCrew::TankCrewMember::TankMemberType>(4);
    ExpectMalformed<SaveData>(EncodeSaveFile(crew), "tankCrewMembers[0].tankMemberType: value 4");
    SaveData bonus;
    bonus.TankCrew.tankCrewMembers.resize(1);
    bonus.TankCrew.tankCrewMembers[0].setup.resize(1);
    bonus.TankCrew.tankCrewMembers[0].setup[0].bonus.push_back({static_cast<TankCrew::Bonus::BonusType>(6), 1});
    ExpectMalformed<SaveData>(EncodeSaveFile(bonus), "is not a TankCrew.Bonus.BonusType");
}

TEST(SaveFormatTest, NonFiniteFloatsAreMalformed) {
    // The encoder writes these values without complaint, so the decoder is where they have to be
    // stopped.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SaveData save;
        save.Gold = bad;
        ExpectMalformed<SaveData>(EncodeSaveFile(save), "SaveData.Gold: the float is not a finite number");
    }
}

TEST(SaveFormatTest, ARootOfAnotherTypeIsNotMalformedButRejected) {
    // A separate exception type lets the save component keep such a file in place, while a
    // malformed one is moved aside.
    EXPECT_THROW(DecodeSaveFile<SaveData>(Bytes(EncodeSaveFile(OtherRoot{}))), SaveRootError);
}

TEST(SaveFormatTest, EveryTruncationIsRejected) {
    const std::string file = EncodeSaveFile(SampleSave());
    // Starts at 0 to include the empty file and stops one byte short of the full length, which is
    // the valid file.
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_THROW(DecodeSaveFile<SaveData>(Bytes(file.substr(0, length))), SaveFormatError) << length;
}

TEST(SaveFormatTest, EveryPayloadTruncationIsRejectedWithoutTheChecksum) {
    std::string payload;
    // Writes the payload alone, without header or checksum, so the parser's own bounds checks must
    // notice every cut.
    WriteArchive(payload).Write(SampleSave());
    for (size_t length = 0; length < payload.size(); ++length)
        EXPECT_THROW(ParseSavePayload(Bytes(payload.substr(0, length))), SaveFormatError) << length;
    // The complete payload has to parse; otherwise the loop above could pass because the parser
    // refuses everything.
    EXPECT_NO_THROW(ParseSavePayload(Bytes(payload)));
}

struct HeaderDamage {
    const char* name;
    // Counted from the start of the file. The offsets in the table place the version at byte 4,
    // the reserved bytes at 6 and 7, the length at 8 and the checksum at 12.
    size_t offset;
    std::uint8_t flip;  // XORed in, so the byte surely changes
    const char* fragment;
    friend void PrintTo(const HeaderDamage& d, std::ostream* os) { *os << d.name; }
};

class SaveHeaderTest : public ::testing::TestWithParam<HeaderDamage> {};

TEST_P(SaveHeaderTest, DamagedFileIsRejectedWithAReason) {
    std::string file = EncodeSaveFile(SampleSave());
    const auto& d = GetParam();
    // XOR with a non-zero value cannot leave the byte as it was. For the version, 1 XOR 3 gives 2,
    // the number the expected message quotes. The cast is needed because XOR yields an int.
    file[d.offset] = static_cast<char>(file[d.offset] ^ d.flip);
    ExpectMalformed<SaveData>(file, d.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    SaveFormat, SaveHeaderTest,
    ::testing::Values(HeaderDamage{"Magic", 0, 0x01, "not an Armorfall save file"},
                      HeaderDamage{"Version", 4, 0x03, "format version 2"},
                      HeaderDamage{"ReservedLow", 6, 0x01, "reserved bytes of the header are not zero"},
                      HeaderDamage{"ReservedHigh", 7, 0x80, "reserved bytes of the header are not zero"},
                      HeaderDamage{"Length", 8, 0xFF, "the header announces"},
                      HeaderDamage{"Checksum", 12, 0xFF, "checksum mismatch"},
                      HeaderDamage{"PayloadByte", 40, 0x5A, "checksum mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hostile payloads: each would make a careless reader allocate, recurse or read past the end.
struct HostilePayload {
    const char* name;
    // A std::string and not a C string, because the payloads contain zero bytes.
    std::string bytes;
    const char* fragment;
    friend void PrintTo(const HostilePayload& p, std::ostream* os) { *os << p.name; }
};

class HostilePayloadTest : public ::testing::TestWithParam<HostilePayload> {};

TEST_P(HostilePayloadTest, IsRejectedWithAReason) {
    try {
        ParseSavePayload(Bytes(GetParam().bytes));
        FAIL() << "parsed";
    } catch (const SaveFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().fragment), std::string::npos) << e.what();
    }
}

namespace {
// Builds the start of a record by hand: kind byte 6, a one-byte name length, the name, then the
// field count in two bytes, low byte first. A count of 1 becomes 01 00. The name must stay below
// 256 characters to fit its length byte. The fields themselves are appended by the caller.
std::string Record(const std::string& type, std::uint16_t fields) {
    std::string s = "\x06";
    s += static_cast<char>(type.size());
    s += type;
    s += static_cast<char>(fields & 0xFF);
    s += static_cast<char>(fields >> 8);
    return s;
}
std::string NestedArrays(int depth) {
    // The literal is split because a hex escape takes in all hex digits that follow, so "\x01a"
    // would be a single character and not a length and a name.
    std::string s = Record("R", 1) + "\x01" "a";
    // Each round adds an array with one element, its count stored in four bytes with the low byte
    // first. The explicit length 5 is needed because the literal holds zero bytes, at which an
    // ordinary conversion would stop.
    for (int i = 0; i < depth; ++i) s += std::string("\x07\x01\x00\x00\x00", 5);
    // The innermost value is a complete bool, so depth is the only thing wrong with the payload.
    return s + std::string("\x01\x00", 2);
}
} // namespace

// The claims are far larger than the bytes that follow. FF FF FF 7F, low byte first, announces
// 2147483647 elements with none present, so the count has to be checked against the remaining
// input before memory is reserved. The last case has a record of zero fields, which is complete at
// once and leaves the two letters as stray bytes.
INSTANTIATE_TEST_SUITE_P(
    SaveFormat, HostilePayloadTest,
    ::testing::Values(
        HostilePayload{"HugeArray", Record("R", 1) + "\x01" "a" + std::string("\x07\xFF\xFF\xFF\x7F", 5), "an array claims"},
        HostilePayload{"HugeFieldCount", Record("R", 0xFFFF), "a record claims 65535 fields"},
        HostilePayload{"HugeText", Record("R", 1) + "\x01" "a" + std::string("\x04\xFF\xFF\xFF\xFF", 5), "a text of"},
        HostilePayload{"DeepNesting", NestedArrays(40), "nested deeper than"},
        HostilePayload{"UnknownKind", Record("R", 1) + "\x01" "a" + "\x09", "unknown value kind 9"},
        HostilePayload{"BoolTwo", Record("R", 1) + "\x01" "a" + std::string("\x01\x02", 2), "bool value 2"},
        HostilePayload{"EmptyName", Record("R", 1) + std::string("\x00\x01\x00\x00\x00", 5), "empty a field name"},
        HostilePayload{"DuplicateField",
                       Record("R", 2) + "\x01" "a" + std::string("\x01\x00", 2) + "\x01" "a" + std::string("\x01\x01", 2),
                       "field a appears twice"},
        HostilePayload{"RootNotRecord", std::string("\x02\x01\x00\x00\x00", 5), "the root value is a int"},
        HostilePayload{"TrailingBytes", Record("R", 0) + "zz", "2 stray bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFormatTest, OversizedFileIsRejectedBeforeParsing) {
    // One byte over the limit. The expected fragment belongs to the size message, so the size has
    // to be tested before the header, which this run of zeros does not provide.
    const std::string big(SaveFormat::MaxFileSize + 1, '\0');
    ExpectMalformed<SaveData>(big, "more than");
}
