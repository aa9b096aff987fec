// The record's one JSON form: what `profile show` prints is what the catalogue reader reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DataTestSupport.h"
#include "game/data/PlayerDataJson.h"

using nlohmann::json;

TEST(PlayerDataJsonTest, ShowsTheProgressWithEnumerationsByTheirCatalogueNames) {
    // The edits below use values a new record would not be expected to hold by default, so the
    // checks that follow show that these edits reach the JSON form.
    PlayerData record = datatest::AuthoredRecord();
    // 42.5 is exact in binary, so the float stored here equals the double literal it is compared
    // with below; a value such as 42.6 would need a tolerant comparison.
    record.gold = 42.5f;
    record.ammoAmount = 3;
    record.repairKit.amount = 2;
    // The lookup returns a pointer and the test dereferences it unchecked, so the authored
    // catalogue has to keep a tank of this name. The reference points into record.tanks and stays
    // usable only while that vector is not resized.
    Tank& tiger = *record.GetTankByName("Tiger");
    tiger.unlock = true;
    tiger.FindProgress(UpgradeData::UpgradeType::damage)->upgradeProgress = 6;
    record.missions[4].unlock = true;

    const json view = ToJson(record);
    EXPECT_EQ(view["gold"], 42.5);
    EXPECT_EQ(view["ammoAmount"], 3);
    EXPECT_EQ(view["repairKit"]["amount"], 2);
    EXPECT_EQ(view["repairKit"]["price"], record.repairKit.price);
    // The size is asserted before any index is used, so a short array ends the test here instead
    // of being read out of range.
    ASSERT_EQ(view["upgradeData"].size(), 5u);
    EXPECT_EQ(view["upgradeData"][3]["upgradeType"], "reload");
    ASSERT_EQ(view["tanks"].size(), record.tanks.size());
    // The position comes from pointer subtraction inside the vector's contiguous storage: were
    // Tiger the third element, the difference would be 2. The test therefore does not depend on
    // the order of tanks in the catalogue.
    const size_t t = static_cast<size_t>(&tiger - record.tanks.data());
    const auto& shown = view["tanks"][t];
    EXPECT_EQ(shown["tankName"], "Tiger");
    EXPECT_EQ(shown["allyType"], "Nazy");
    EXPECT_EQ(shown["price"], tiger.price);
    EXPECT_EQ(shown["unlock"], true);
    EXPECT_EQ(shown["tankStats"]["armor"], tiger.tankStats.armor);
    EXPECT_EQ(shown["upgradeProgress"][2]["upgradeType"], "damage");
    EXPECT_EQ(shown["upgradeProgress"][2]["upgradeProgress"], 6);
    ASSERT_EQ(view["missions"].size(), record.missions.size());
    EXPECT_EQ(view["missions"][4]["mapKey"], record.missions[4].mapKey);
    EXPECT_EQ(view["missions"][4]["missionName"], record.missions[4].missionName);
    EXPECT_EQ(view["missions"][4]["reward"], record.missions[4].reward);
    EXPECT_EQ(view["missions"][4]["unlock"], true);
    const auto& gunner = view["tankCrew"]["tankCrewMembers"][3];
    EXPECT_EQ(gunner["tankMemberType"], "Gunner");
    EXPECT_EQ(gunner["setup"][0]["bonus"][0]["bonusType"], "Damage");
    // The selected tank is a pointer in the record but a name in JSON, so the authored record must
    // have a selection for this line to dereference.
    EXPECT_EQ(view["initialChoices"]["currentPlayerTank"], record.currentPlayerTank->tankName);
}

TEST(PlayerDataJsonTest, TheCatalogueAndTheWrittenFormReadBackToTheSameRecord) {
    // The authored file, read and written again, reads back to the same record, and the
    // written form of that record is the file's own content.
    const json authored = json::parse(datatest::ReadText(datatest::CataloguePath()));
    // The second argument is the source name that error messages begin with; it plays no part in
    // the comparison below.
    const PlayerData record = PlayerDataFromJson(authored, "catalogue.json");
    const json written = ToJson(record);
    const PlayerData again = PlayerDataFromJson(written, "written");
    // Comparing the JSON of both records covers whatever ToJson writes, without needing an
    // equality operator on the record.
    EXPECT_EQ(ToJson(again), written);
    EXPECT_EQ(again.tanks.size(), record.tanks.size());
    EXPECT_EQ(again.CurrentPlayerTankIndex(), record.CurrentPlayerTankIndex());
    // Every key of the authored file survives (the written form adds the defaults it left out).
    auto keptEverywhere = [](const json& from, const json& to, auto&& self) -> void {
        // The walk follows the authored side only, so keys found just in the written form pass.
        // The lambda receives itself as its last argument because it has no name to recurse by,
        // and it returns void because the ASSERT macros return without a value.
        if (from.is_object()) {
            for (const auto& [key, value] : from.items()) {
                ASSERT_TRUE(to.contains(key)) << key;
                self(value, to[key], self);
            }
        } else if (from.is_array()) {
            // Equal lengths are asserted first, since the loop uses the indices of one array on
            // both.
            ASSERT_EQ(from.size(), to.size());
            for (size_t i = 0; i < from.size(); ++i) self(from[i], to[i], self);
        } else if (from.is_number()) {
            // Numbers are compared as floats because a decimal such as 2.6 passes through a float
            // field and may come back as 2.5999999, which exact JSON equality would refuse.
            EXPECT_FLOAT_EQ(from.get<float>(), to.get<float>());
        } else {
            EXPECT_EQ(from, to);
        }
    };
    keptEverywhere(authored, written, keptEverywhere);
}

TEST(PlayerDataJsonTest, ErrorsNameTheSourceAndTheKey) {
    struct Case {
        const char* name;
        // A plain function pointer is enough here, because the lambdas in the table capture
        // nothing.
        void (*damage)(json&);
        const char* message;
    };
    // Each row breaks one place in a valid document, so one error is there to be found. The
    // expected text holds the source name, the zero-based path and the reason: damage to the
    // second tank is reported at tanks[1].
    const Case cases[] = {
        {"enumeration by number", [](json& j) { j["tanks"][1]["allyType"] = 1; },
         "x.json: tanks[1].allyType: expected one of AntiNazy, Nazy"},
        {"unknown key", [](json& j) { j["missions"][2]["spawnPoint"][0]["colour"] = "red"; },
         "x.json: missions[2].spawnPoint[0].colour: unknown key"},
        {"missing key", [](json& j) { j["tankCrew"]["tankCrewMembers"][0].erase("setup"); },
         "x.json: tankCrew.tankCrewMembers[0].setup: missing"},
        {"wrong kind", [](json& j) { j["upgradeData"][0]["nextValueStep"] = "lots"; },
         "x.json: upgradeData[0].nextValueStep: expected a number"},
        {"no such tank", [](json& j) { j["initialChoices"]["currentPlayerTank"] = "Maus"; },
         "x.json: initialChoices.currentPlayerTank: \"Maus\" is not the name of a tank"},
    };
    const json authored = json::parse(datatest::ReadText(datatest::CataloguePath()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the damage of one row from reaching the next.
        json document = authored;
        c.damage(document);
        try {
            PlayerDataFromJson(document, "x.json");
            // This is reached when the reader did not throw. ADD_FAILURE records that and lets the
            // remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << "read";
        } catch (const CatalogueError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
