/*
 * Exercises saving and loading of player progress against real files in a scratch folder. A
 * typical test changes the record, saves it, perhaps damages or replaces the file, then restarts:
 * the authored record is put back and the save is laid over it. Saving keeps the earlier file as a
 * previous generation, and loading falls back to it when the current one cannot be used. If
 * neither can be used, the player starts anew with the gold held in the preference store. The
 * tests check the result code, the record, the folder and the log, since these must agree.
 */
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include "DataTestSupport.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"

using namespace Assets::Scripts;
using LoadResult = SaveDataContainer::LoadResult;
using UpgradeType = UpgradeData::UpgradeType;

namespace {

// One game start: the authored record, the preference store and a save component over the
// same scratch folder, as the data container wires them.
class SaveTest : public ::testing::Test {
protected:
    // Declared first because the store and the save component take their paths from it during
    // construction. Destruction runs in reverse, so the folder outlives the open preference
    // database.
    datatest::Scratch scratch;
    PlayerData record = datatest::AuthoredRecord();
    af::Prefs prefs{scratch.Path() / "prefs.sqlite"};
    SaveDataContainer save{scratch.Path(), &prefs};

    // The component works on this very object through a pointer, so later edits to the record are
    // what the next save writes.
    void SetUp() override { save.SetPlayerData(&record); }

    std::filesystem::path File() const { return save.FilePath(); }

    // A restart: the authored record comes back, then the save file is laid over it.
    LoadResult Restart() {
        // Assigning into the same object keeps the pointer held by the save component valid.
        // Pointers a test took into record.tanks earlier should not be used after this.
        record = datatest::AuthoredRecord();
        return save.Load();
    }

    std::vector<std::filesystem::path> FolderEntries() const {
        std::vector<std::filesystem::path> out;
        // Only file names are kept, and directory iteration has no fixed order, so callers search
        // the list and do not rely on positions.
        for (const auto& e : std::filesystem::directory_iterator(scratch.Path())) out.push_back(e.path().filename());
        return out;
    }
    // Matches by prefix, since the ending after ".bad-" varies. A copy of the previous generation
    // has ".prev" before that suffix, so it does not match the default name and the two kinds can
    // be told apart.
    bool HasBadCopy(const std::string& of = "ArmorfallVex_v_0_1.dat") const {
        for (const auto& name : FolderEntries())
            if (name.string().rfind(of + ".bad-", 0) == 0) return true;
        return false;
    }
    std::filesystem::path Previous() const { return save.PreviousFilePath(); }
    void Truncate(const std::filesystem::path& file) const {
        // The whole file is read before it is rewritten with the first half, so a file of 1001
        // bytes keeps 500.
        const std::string bytes = datatest::ReadText(file);
        datatest::WriteText(file, bytes.substr(0, bytes.size() / 2));
    }
    // Saves the record with this much gold.
    void SaveWithGold(float gold) {
        record.gold = gold;
        // An ASSERT inside a helper leaves the helper only, so after a failed save the calling
        // test still runs on with the failure recorded.
        ASSERT_TRUE(save.Save());
    }

    // Progress of the kind a few battles leave behind.
    void Play() {
        // Needs at least two tanks, three missions and a second crew member with three variants.
        // Each value differs from a new player's, so both a restore and a reset can be seen.
        record.gold = 777;
        record.ammoAmount = 9;
        record.repairKit.amount = 4;
        record.tanks[1].unlock = true;
        record.tanks[1].FindProgress(UpgradeType::armor)->upgradeProgress = 3;
        record.missions[1].unlock = true;
        record.missions[2].unlock = true;
        auto& driver = record.tankCrew.tankCrewMembers[1];
        driver.setup[2].unlock = true;
        // Only this variant is made current; a file with two current variants for one member is
        // rejected as malformed.
        driver.setup[2].current = true;
    }

    // Gold is a parameter because it can survive a reset through the preference store, while the
    // rest has one fixed expectation. The crew loop starts at index 1, as the first member is not
    // cleared.
    void ExpectNewPlayer(float gold) {
        EXPECT_FLOAT_EQ(record.gold, gold);
        EXPECT_EQ(record.ammoAmount, 0);
        EXPECT_EQ(record.repairKit.amount, 0);
        for (const Tank& tank : record.tanks) {
            EXPECT_EQ(tank.unlock, tank.price == 0) << tank.tankName;
            for (const auto& e : tank.upgradeProgress) EXPECT_EQ(e.upgradeProgress, 0) << tank.tankName;
        }
        EXPECT_TRUE(record.missions[0].unlock);
        for (size_t i = 1; i < record.missions.size(); ++i) EXPECT_FALSE(record.missions[i].unlock) << i;
        for (size_t i = 1; i < record.tankCrew.tankCrewMembers.size(); ++i)
            EXPECT_EQ(record.tankCrew.tankCrewMembers[i].CurrentSetUp(), nullptr) << i;
    }
};

} // namespace

TEST_F(SaveTest, FileNameIsTheFolderFollowedBySavePath) {
    EXPECT_EQ(save.FilePath(), scratch.Path().string() + "/ArmorfallVex_v_0_1.dat");
}

TEST_F(SaveTest, FirstStartIsANewPlayerAndWritesNothing) {
    // The capture has to exist before Init, since the test compares the full list of lines and not
    // just one of them.
    af::LogCapture log;
    Play();  // whatever the record held before, a first start resets the progress
    EXPECT_EQ(save.Init(), LoadResult::NewPlayer);
    ExpectNewPlayer(0.0f);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"LOAD DEFAULT"});
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SaveTest, SaveThenLoadRestoresTheProgress) {
    Play();
    {
        // The inner block ends this capture before the next one starts, so each list holds the
        // lines of one operation.
        af::LogCapture log;
        ASSERT_TRUE(save.Save());
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"<b>File saved at: </b>" + File().string()});
    }
    af::LogCapture log;
    ASSERT_EQ(Restart(), LoadResult::Loaded);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"<b>Load File:</b> " + File().string()});
    EXPECT_FLOAT_EQ(record.gold, 777.0f);
    EXPECT_EQ(record.ammoAmount, 9);
    EXPECT_EQ(record.repairKit.amount, 4);
    EXPECT_TRUE(record.tanks[1].unlock);
    EXPECT_EQ(record.tanks[1].Level(UpgradeType::armor), 3);
    EXPECT_TRUE(record.missions[2].unlock);
    // Play leaves mission 3 locked, so this shows that loading restores the individual flags and
    // does not open the whole list.
    EXPECT_FALSE(record.missions[3].unlock);
    // The addresses are compared, which proves that the current variant is the third one in the
    // record itself.
    EXPECT_EQ(record.tankCrew.tankCrewMembers[1].CurrentSetUp(), &record.tankCrew.tankCrewMembers[1].setup[2]);
    // Nothing but the final file is left in the folder: no temporary, no copy.
    for (const auto& name : FolderEntries())
        EXPECT_TRUE(name == "ArmorfallVex_v_0_1.dat" || name.string().rfind("prefs.sqlite", 0) == 0) << name;
}

TEST_F(SaveTest, WithoutAContainerRecordNothingIsWritten) {
    // With no record to read from, Save reports false and must not leave an empty file behind.
    save.SetPlayerData(nullptr);
    EXPECT_FALSE(save.Save());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SaveTest, ClearDataKeepsTheGoldForTheNextStart) {
    Play();
    record.gold = 350;
    ASSERT_TRUE(save.Save());
    ASSERT_TRUE(save.Save());  // a previous generation too
    // An unrelated key, there to show that clearing empties the store of other entries while the
    // gold is put under its own key.
    prefs.SetInt("money", 5);
    EXPECT_TRUE(save.ClearData());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(std::filesystem::exists(Previous())) << "a clear leaves no generation to come back";
    EXPECT_FALSE(prefs.HasKey("money"));
    // The default of -1 could not be a real amount, so a missing key would be noticed.
    EXPECT_FLOAT_EQ(prefs.GetFloat("Gold", -1), 350.0f);
    // The record in memory is unchanged until the next start.
    EXPECT_EQ(record.ammoAmount, 9);
    // No file is left, so this counts as a first start, and the 350 comes from the preference
    // store.
    EXPECT_EQ(Restart(), LoadResult::NewPlayer);
    ExpectNewPlayer(350.0f);
}

TEST_F(SaveTest, TruncatedFileIsKeptAsideAndANewPlayerKeepsTheStoredGold) {
    Play();
    ASSERT_TRUE(save.Save());
    // The file holds 777 and the store 120, so the amount found after loading tells which of the
    // two was used.
    prefs.SetFloat("Gold", 120);
    const std::string bytes = datatest::ReadText(File());
    datatest::WriteText(File(), bytes.substr(0, bytes.size() / 2));
    af::LogCapture log;
    EXPECT_EQ(Restart(), LoadResult::Malformed);
    ExpectNewPlayer(120.0f);
    EXPECT_TRUE(log.Contains("malformed save data"));
    EXPECT_TRUE(log.Contains("LOAD DEFAULT"));
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(HasBadCopy());
    // The next save starts a fresh file; the copy stays for whoever wants to look at it.
    ASSERT_TRUE(save.Save());
    // The record reset by the failed load can itself be saved and read back, so one bad file does
    // not block later saves.
    EXPECT_EQ(Restart(), LoadResult::Loaded);
    EXPECT_TRUE(HasBadCopy());
}

TEST_F(SaveTest, EachSaveKeepsThePreviousGenerationBesideIt) {
    SaveWithGold(100);
    EXPECT_FALSE(std::filesystem::exists(Previous())) << "the first save has nothing before it";
    SaveWithGold(200);
    SaveWithGold(300);
    // ReadFile decodes a file without touching the record, so both generations can be inspected.
    // After saves of 100, 200 and 300 the files hold 300 and 200, and the 100 is gone.
    EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(File()).Gold, 300.0f);
    EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(Previous()).Gold, 200.0f);
    EXPECT_EQ(Previous().string(), File().string() + ".prev");
}

TEST_F(SaveTest, AnUndecodableSaveFallsBackToThePreviousGeneration) {
    Play();  // 777 gold, a second tank
    ASSERT_TRUE(save.Save());
    // The second save moves the 777 file to the previous generation and writes 900 as the current
    // one, which is then cut in half.
    record.gold = 900;
    record.tanks[2].unlock = true;
    ASSERT_TRUE(save.Save());
    Truncate(File());
    af::LogCapture log;
    EXPECT_EQ(Restart(), LoadResult::LoadedPrevious);
    EXPECT_FLOAT_EQ(record.gold, 777.0f);
    EXPECT_TRUE(record.tanks[1].unlock);
    EXPECT_FALSE(record.tanks[2].unlock) << "the progress of the lost save is gone";
    EXPECT_EQ(record.repairKit.amount, 4);
    EXPECT_TRUE(log.Contains("malformed save data"));
    EXPECT_TRUE(log.Contains("loaded the previous save"));
    // Falling back is not a new start, so the reset and its log line must not happen.
    EXPECT_FALSE(log.Contains("LOAD DEFAULT"));
    EXPECT_TRUE(HasBadCopy()) << "the bad file is still kept aside";
    EXPECT_TRUE(std::filesystem::exists(Previous()));
    // The next save writes the current file again; the previous one is still the good one.
    record.gold = 800;
    ASSERT_TRUE(save.Save());
    // The 800 was written to the current file, and neither it nor the damaged 900 pushed out the
    // good 777.
    EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(Previous()).Gold, 777.0f);
    EXPECT_EQ(Restart(), LoadResult::Loaded);
    EXPECT_FLOAT_EQ(record.gold, 800.0f);
}

TEST_F(SaveTest, ABadCurrentFileNeverReplacesAGoodPreviousOne) {
    struct Case {
        const char* name;
        // The lambdas capture the fixture, which a plain function pointer could not hold.
        std::function<void(const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        {"truncated", [this](const std::filesystem::path& f) { Truncate(f); }},
        {"negative gold",
         [this](const std::filesystem::path& f) {
             SaveData broken = SaveDataContainer::BuildSave(record);
             broken.Gold = -1e30f;  // decodes and passes the checksum; the game rejects it
             // Because this file decodes, a check that stops at decoding would accept it as a
             // previous generation. The rules on the values have to be applied as well.
             datatest::WriteText(f, EncodeSaveFile(broken));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both generations are removed so that each case starts from an empty history. Removing a
        // file that does not exist is not an error.
        std::filesystem::remove(File());
        std::filesystem::remove(Previous());
        SaveWithGold(100);
        SaveWithGold(200);
        c.damage(File());
        af::LogCapture log;
        SaveWithGold(300);
        // The 200 was damaged after it was written, so saving 300 leaves the 100 in place and
        // drops the 200 with a log line.
        EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(Previous()).Gold, 100.0f);
        EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(File()).Gold, 300.0f);
        EXPECT_TRUE(log.Contains("not kept as the previous save"));
    }
}

TEST_F(SaveTest, WhenBothGenerationsAreBadANewPlayerStartsAndBothAreKeptAside) {
    Play();
    ASSERT_TRUE(save.Save());
    // The second save is what creates a previous generation; with one save there would be no
    // second file to damage.
    ASSERT_TRUE(save.Save());
    prefs.SetFloat("Gold", 120);
    Truncate(File());
    Truncate(Previous());
    af::LogCapture log;
    EXPECT_EQ(Restart(), LoadResult::Malformed);
    ExpectNewPlayer(120.0f);
    EXPECT_TRUE(HasBadCopy());
    // The previous file is kept aside under its own full name, so the two bad copies cannot be
    // confused.
    EXPECT_TRUE(HasBadCopy("ArmorfallVex_v_0_1.dat.prev"));
    EXPECT_FALSE(std::filesystem::exists(Previous()));
}

TEST_F(SaveTest, SavedUpgradeRowWinsOverAChangedCatalogue) {
    // Saved while the catalogue still has the authored price, so the file carries the old upgrade
    // row.
    ASSERT_TRUE(save.Save());
    record = datatest::AuthoredRecord();
    record.FindUpgradeData(UpgradeType::damage)->upgradeStartPrice = 999;  // the designers' change
    ASSERT_EQ(save.Load(), LoadResult::Loaded);
    // The saved row replaces the changed one, so the 999 is gone after loading.
    EXPECT_EQ(record.FindUpgradeData(UpgradeType::damage)->upgradeStartPrice,
              datatest::AuthoredRecord().FindUpgradeData(UpgradeType::damage)->upgradeStartPrice);
}

TEST_F(SaveTest, SaveAndLoadLeaveTheMenuChoicesAlone) {
    // This test calls Load directly and not Restart, because Restart would replace the record and
    // with it the choices being checked.
    record.currentPlayerTank = &record.tanks[5];
    record.currentMission = 7;
    record.currentGameMode = GameMode::Battlefield;
    record.currentPlayerAlly = Tank::AllyType::Nazy;
    record.currentBattlefieldType = BattleFieldType::Three;
    ASSERT_TRUE(save.Save());
    ASSERT_EQ(save.Load(), LoadResult::Loaded);
    // An unchanged address also shows that loading updated the tanks in place; a rebuilt vector
    // could leave the selection dangling.
    EXPECT_EQ(record.currentPlayerTank, &record.tanks[5]);
    EXPECT_EQ(record.currentMission, 7);
    EXPECT_EQ(record.currentGameMode, GameMode::Battlefield);
    EXPECT_EQ(record.currentPlayerAlly, Tank::AllyType::Nazy);
    EXPECT_EQ(record.currentBattlefieldType, BattleFieldType::Three);
}

TEST_F(SaveTest, ShorterSavedArraysLeaveTheNewEntriesAsAuthored) {
    Play();
    // BuildSave gives the save structure without writing it, so the test can edit it and encode a
    // valid file of its own.
    SaveData old = SaveDataContainer::BuildSave(record);
    old.Tanks.pop_back();
    // Keeps missions 0 to 2, so mission 2, which Play opened, is the last one the file still
    // describes.
    old.Missions.resize(3);
    datatest::WriteText(File(), EncodeSaveFile(old));
    ASSERT_EQ(Restart(), LoadResult::Loaded);
    EXPECT_TRUE(record.missions[2].unlock);
    EXPECT_FALSE(record.tanks.back().unlock);
    // The tank missing from the file keeps its five entries instead of ending up with none.
    EXPECT_EQ(record.tanks.back().upgradeProgress.size(), 5u);
}

TEST_F(SaveTest, LongerSavedArraysApplyTheirCommonPrefix) {
    Play();
    SaveData longer = SaveDataContainer::BuildSave(record);
    // Appending an element of the same vector is allowed even if the vector grows, as the standard
    // library requires push_back to cope with it.
    longer.Tanks.push_back(longer.Tanks[1]);
    longer.Missions.resize(record.missions.size() + 4);
    // Every saved mission is opened so that the record's last one, which is still inside the
    // common prefix, shows whether the prefix was applied to its end.
    for (auto& mission : longer.Missions) mission.unlock = true;
    // This repeats the type of the third member, at an index past the record's four. The load
    // still succeeds, so surplus entries do not count as duplicates.
    longer.TankCrew.tankCrewMembers.push_back(longer.TankCrew.tankCrewMembers[2]);
    datatest::WriteText(File(), EncodeSaveFile(longer));
    const size_t tanks = record.tanks.size();
    af::LogCapture log;
    ASSERT_EQ(Restart(), LoadResult::Loaded);
    EXPECT_EQ(record.tanks.size(), tanks);
    EXPECT_EQ(record.tankCrew.tankCrewMembers.size(), 4u);
    EXPECT_TRUE(record.tanks[1].unlock);
    EXPECT_TRUE(record.missions.back().unlock);
    EXPECT_TRUE(log.Contains("the extra ones are ignored"));
}

TEST_F(SaveTest, UpgradeTypesTheFileDoesNotMentionKeepTheAuthoredRowAndLevelZero) {
    SaveData older = SaveDataContainer::BuildSave(record);
    // Drops the last row, which is detectRadius, and the next line drops the matching entry from
    // each tank, as a file written before that type existed would look.
    older.UpgradeData.pop_back();
    for (auto& tank : older.Tanks) tank.upgradeProgress.pop_back();
    older.Tanks[0].upgradeProgress[0].upgradeProgress = 2;
    datatest::WriteText(File(), EncodeSaveFile(older));
    ASSERT_EQ(Restart(), LoadResult::Loaded);
    ASSERT_NE(record.FindUpgradeData(UpgradeType::detectRadius), nullptr);
    for (const Tank& tank : record.tanks) ASSERT_NE(tank.FindProgress(UpgradeType::detectRadius), nullptr);
    // The entries that the file does have are still applied next to the one filled in from the
    // authored record.
    EXPECT_EQ(record.tanks[0].Level(UpgradeType::armor), 2);
}

// Files that decode but break the record's invariants are as unusable as truncated ones.
struct BrokenSave {
    const char* name;
    // Works on the save structure before encoding, so the file has a correct header and checksum
    // and what gets rejected is the value itself.
    std::function<void(SaveData&)> breakIt;
    const char* fragment;
    // GoogleTest finds this function when it prints a parameter, which keeps raw bytes of the
    // struct out of the test output.
    friend void PrintTo(const BrokenSave& b, std::ostream* os) { *os << b.name; }
};

// WithParamInterface is used because SaveTest already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class BrokenSaveTest : public SaveTest, public ::testing::WithParamInterface<BrokenSave> {};

TEST_P(BrokenSaveTest, IsKeptAsideAndStartsANewPlayer) {
    Play();
    SaveData saved = SaveDataContainer::BuildSave(record);
    GetParam().breakIt(saved);
    datatest::WriteText(File(), EncodeSaveFile(saved));
    af::LogCapture log;
    EXPECT_EQ(Restart(), LoadResult::Malformed);
    // The log is joined into one string so that a failed search shows what was logged instead.
    std::string lines;
    for (const auto& line : log.Lines()) lines += line + "\n";
    EXPECT_TRUE(log.Contains(GetParam().fragment)) << lines;
    // Nothing was put in the preference store, so the gold is 0 and not the 777 that the rejected
    // file was built from.
    ExpectNewPlayer(0.0f);
    EXPECT_TRUE(HasBadCopy());
}

// Each case changes one valid save, so the expected fragment points at one cause. In the first,
// row 1 is relabelled armor while row 0 already is armor, and the later row is the one reported.
// The lambda at the end turns the case names into test names, which must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Save, BrokenSaveTest,
    ::testing::Values(
        BrokenSave{"DuplicateUpgradeRow", [](SaveData& s) { s.UpgradeData[1].upgradeType = UpgradeType::armor; },
                   "upgradeData[1].upgradeType: a second row for armor"},
        BrokenSave{"DuplicateProgressEntry",
                   [](SaveData& s) { s.Tanks[2].upgradeProgress[4].upgradeType = UpgradeType::speed; },
                   "tanks[2].upgradeProgress[4].upgradeType: a second entry for speed"},
        BrokenSave{"NegativeLevel", [](SaveData& s) { s.Tanks[0].upgradeProgress[0].upgradeProgress = -3; },
                   "tanks[0].upgradeProgress[0].upgradeProgress: must not be negative"},
        BrokenSave{"NegativeGold", [](SaveData& s) { s.Gold = -5; }, "gold: must be a finite amount"},
        BrokenSave{"NegativeKits", [](SaveData& s) { s.RepairKit.amount = -1; }, "repairKit.amount"},
        BrokenSave{"SecondCommander",
                   [](SaveData& s) {
                       // The saved crew already has a Commander earlier in the list, so
                       // relabelling the third member creates the duplicate.
                       s.TankCrew.tankCrewMembers[2].tankMemberType = TankCrew::TankCrewMember::TankMemberType::Commander;
                   },
                   "a second member for Commander"},
        BrokenSave{"TwoCurrent",
                   [](SaveData& s) {
                       // At most one variant of a member may be current; this marks all of them.
                       for (auto& v : s.TankCrew.tankCrewMembers[3].setup) v.current = true;
                   },
                   "variants are current"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// Encodes to a well-formed file whose root carries another record's type name, so the root check
// is the one to refuse it.
struct OtherRoot {
    bool unlock = true;
    template <typename A>
    void Serialize(A& ar) { ar("unlock", unlock); }
    static constexpr const char* TypeName = "Assets.Scripts.MissionSave";
};
} // namespace

TEST_F(SaveTest, AnotherRootTypeKeepsTheRecordAndTheFile) {
    Play();
    datatest::WriteText(File(), EncodeSaveFile(OtherRoot{}));
    // Failed differs from Malformed: the record is not reset and the file is not moved aside. Load
    // is called without a restart so that the 777 in memory can prove it.
    EXPECT_EQ(save.Load(), LoadResult::Failed);
    EXPECT_FLOAT_EQ(record.gold, 777.0f);
    EXPECT_TRUE(std::filesystem::exists(File()));
}

TEST_F(SaveTest, AFileThatCannotBeReadKeepsThePreviousValues) {
    Play();
    // A folder where the file should be: it exists, but cannot be read as a file.
    std::filesystem::create_directory(File());
    af::LogCapture log;
    // An unreadable file says nothing about its content, so it must not be treated as damaged
    // progress and cost the player the values in memory.
    EXPECT_EQ(save.Load(), LoadResult::Failed);
    EXPECT_FLOAT_EQ(record.gold, 777.0f);
    EXPECT_TRUE(record.tanks[1].unlock);
    EXPECT_FALSE(log.Contains("LOAD DEFAULT"));
}

TEST_F(SaveTest, AFailedWriteKeepsTheOldFileAndReportsIt) {
    Play();
    ASSERT_TRUE(save.Save());
    // The bytes are kept to compare with later, so even a partial overwrite of the old file would
    // be noticed.
    const std::string before = datatest::ReadText(File());
    // A different amount makes the new save differ from the old one; with equal content, an
    // overwritten file would go undetected.
    record.gold = 1;
    // A folder in the way of the temporary file makes its creation fail.
    std::filesystem::create_directory(File().string() + ".tmp-" + std::to_string(::getpid()));
    af::LogCapture log;
    EXPECT_FALSE(save.Save());
    EXPECT_TRUE(log.Contains("progress not written, the previous file is kept"));
    EXPECT_EQ(datatest::ReadText(File()), before);
}

TEST_F(SaveTest, WithoutAPreferenceStoreTheGoldIsNotKept) {
    // A second component over the same folder, with null for the store. No save file exists there,
    // so the load that follows takes the path of a new player.
    SaveDataContainer bare(scratch.Path(), nullptr);
    bare.SetPlayerData(&record);
    record.gold = 350;
    bare.ClearData();
    EXPECT_EQ(bare.Load(), LoadResult::NewPlayer);
    // The 350 had nowhere to be stored when the data was cleared, so it is lost and the new player
    // starts at 0.
    EXPECT_FLOAT_EQ(record.gold, 0.0f);
}
