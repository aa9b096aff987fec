// Runs the real armorfall binary the way a player or a support engineer would.
#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/data/Catalogue.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/prefs/Prefs.h"
#include "tests/support/RunCommand.h"

namespace fs = std::filesystem;

namespace {

using Result = af::test::CommandOutput;

// `streams` picks what is read: stdout by default.
Result RunArmorfall(const std::string& args, const std::string& streams = "2>/dev/null") {
    // The redirection goes last so that it applies to the whole command. With the default, r.out
    // holds stdout alone and can be parsed as JSON; "2>&1" mixes in the error text for tests that
    // look for it.
    return af::test::RunCommand(std::string(ARMORFALL_TEST_BIN) + "/armorfall " + args + " " + streams);
}

// Gives a test its own scratch folder and a data folder path inside it. Tests that need existing
// data create the folder themselves, then pass DataArg() so that the program works on the same
// files.
class ProfileCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch.Path() / "data";  // not made: some cases check nothing creates it
    }
    std::string DataArg() const { return "--data-dir '" + dir.string() + "'"; }
    af::test::ScratchFolder scratch;
    fs::path dir;
};

} // namespace

TEST_F(ProfileCli, ShowOnAnEmptyFolderIsANewPlayerAndCreatesNothing) {
    Result r = RunArmorfall("profile show " + DataArg());
    // Asserted before parsing, so a failed command is reported as such and not as a JSON
    // exception.
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["gold"], 0.0);
    EXPECT_EQ(j["ammoAmount"], 0);
    EXPECT_EQ(j["repairKit"]["amount"], 0);
    EXPECT_EQ(j["saveFile"]["status"], "new player");
    // A new player owns exactly the tanks that cost nothing; the right-hand side is the
    // comparison's true or false, not the price.
    for (const auto& t : j["tanks"]) EXPECT_EQ(t["unlock"], t["price"] == 0) << t["tankName"];
    EXPECT_TRUE(j["missions"][0]["unlock"]);
    // Starts at 1 because the first mission is open from the beginning and the rest have to be
    // earned.
    for (size_t i = 1; i < j["missions"].size(); ++i) EXPECT_FALSE(j["missions"][i]["unlock"]);
    EXPECT_EQ(j["tanks"][0]["upgradeProgress"].size(), 5u);
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ProfileCli, ShowPrintsTheRecordInTheCataloguesFormat) {
    // Without its two additions the output is a record the catalogue reader takes as it is.
    Result r = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    // These two keys are the additions. With them gone, the rest must pass through the same reader
    // as catalogue.json.
    j.erase("saveFile");
    j.erase("preferences");
    PlayerData shown;
    ASSERT_NO_THROW(shown = Catalogue::FromJson(j, "profile show"));
    const PlayerData authored = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / "catalogue.json");
    EXPECT_EQ(shown.tanks.size(), authored.tanks.size());
    EXPECT_EQ(shown.missions.size(), authored.missions.size());
    // The side is printed by name, the form the catalogue uses, and not as the enum's number.
    EXPECT_EQ(j["tanks"][0]["allyType"], "AntiNazy");
}

TEST_F(ProfileCli, ClearKeepsTheGoldAndRemovesTheSave) {
    fs::create_directories(dir);
    {
        // The inner block ends before the program is started, so the preference store is closed by
        // then. Declaration order matters as well: the save container is given pointers to the
        // record and the preferences, so it is declared last and destroyed first.
        PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / "catalogue.json");
        af::Prefs prefs(dir / af::Prefs::FileName);
        prefs.SetInt("CheckDailyReward", 1);
        SaveDataContainer save(dir, &prefs);
        save.SetPlayerData(&record);
        // Changed after SetPlayerData on purpose: Save() reads the record through the pointer, so
        // these later values are the ones written.
        record.gold = 350;
        record.tanks[1].unlock = true;
        ASSERT_TRUE(save.Save());
    }
    Result before = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(before.code, 0);
    auto j = nlohmann::json::parse(before.out);
    EXPECT_EQ(j["gold"], 350.0);
    EXPECT_TRUE(j["tanks"][1]["unlock"]);
    EXPECT_EQ(j["preferences"]["CheckDailyReward"], 1);

    ASSERT_EQ(RunArmorfall("profile clear " + DataArg()).code, 0);
    EXPECT_FALSE(fs::exists(dir / "ArmorfallVex_v_0_1.dat"));
    j = nlohmann::json::parse(RunArmorfall("profile show " + DataArg()).out);
    // Gold is the one thing that survives. It stays at 350 although the save file is gone, while
    // the tank unlocked above is locked again.
    EXPECT_EQ(j["gold"], 350.0);
    EXPECT_FALSE(j["tanks"][1]["unlock"]);
    // CheckDailyReward was set before the clear, so a count of one also proves that it was
    // removed.
    EXPECT_EQ(j["preferences"].size(), 1u) << "only the kept gold remains: " << j["preferences"].dump();
}

TEST_F(ProfileCli, ClearSaysWhyAndExitsNonZeroWhenTheStoreFails) {
    fs::create_directories(dir);
    PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / "catalogue.json");
    af::Prefs prefs(dir / af::Prefs::FileName);  // open, so the store's shared-memory file stays
    prefs.SetInt("CheckDailyReward", 1);
    SaveDataContainer save(dir, &prefs);
    save.SetPlayerData(&record);
    // Unsaved gold would leave nothing to protect; with 168 in the save, the clear has something
    // it must keep before it may delete the file.
    record.gold = 168;
    ASSERT_TRUE(save.Save());

    // Another process holds the store's write lock (byte 120 of the shared-memory file of a
    // write-ahead-logged database) for longer than the game waits for it.
    int ready[2];
    // The pipe carries one byte from the child, telling whether it holds the lock. Without it the
    // clear might run before the lock is taken and succeed.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child leaves through _exit, which skips destructors and exit handlers, so it never
    // closes the database or runs the test framework's cleanup inherited from the parent.
    if (holder == 0) {
        // A separate process is needed because these locks belong to a process: one taken by the
        // test itself would not conflict with its own use of the store.
        const int fd = ::open((dir / "prefs.sqlite-shm").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120;
        lock.l_len = 1;
        // F_SETLK does not wait. If the lock is already held elsewhere, the call fails at once and
        // the child answers 'n'.
        const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    // Blocks until the child has answered, so the command below starts with the lock in place.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    Result r{};
    // Both streams are read because the checks below need the error text as well as the lack of a
    // success message.
    if (answer == 'y') r = RunArmorfall("profile clear " + DataArg(), "2>&1");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Checked after the child has been killed and reaped, so a failure here leaves no process
    // behind. Its death also frees the lock.
    ASSERT_EQ(answer, 'y') << "the lock could not be taken";

    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("cleared"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("database is locked"), std::string::npos) << r.out;
    // Shows the order a clear must keep: gold is stored first and the save deleted after, so a
    // failed store leaves the save as it was.
    EXPECT_TRUE(fs::exists(dir / "ArmorfallVex_v_0_1.dat")) << "nothing is deleted without the gold kept";
    EXPECT_EQ(prefs.GetInt("CheckDailyReward"), 1);
}

TEST_F(ProfileCli, AMalformedSaveIsReportedAndLeftInPlaceByShow) {
    fs::create_directories(dir);
    fs::path file = dir / "ArmorfallVex_v_0_1.dat";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program reads them.
    std::ofstream(file) << "not a save";
    Result r = RunArmorfall("profile show " + DataArg());
    // A malformed save is a finding to show, not an error of the command, so the exit code stays
    // 0.
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["saveFile"]["status"], "malformed");
    EXPECT_TRUE(fs::exists(file)) << "showing never moves the player's file";
}

TEST_F(ProfileCli, ShowRunsTheGamesOwnCheckAndShowsWhatTheGameWouldLoad) {
    // A file whose checksum is right but whose gold the game refuses.
    fs::create_directories(dir);
    PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / "catalogue.json");
    Assets::Scripts::SaveData saved = SaveDataContainer::BuildSave(record);
    // Set after BuildSave and before encoding, so the checksum covers the bad value and the file
    // is refused for its gold alone.
    saved.Gold = -1e30f;
    const fs::path file = dir / "ArmorfallVex_v_0_1.dat";
    std::ofstream(file, std::ios::binary) << Assets::Scripts::EncodeSaveFile(saved);
    Result r = RunArmorfall("profile show " + DataArg());
    ASSERT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["saveFile"]["status"], "malformed");
    EXPECT_EQ(j["gold"], 0.0) << "shown as the new player the game would start";
    EXPECT_TRUE(fs::exists(file));

    // With a good previous generation beside it, that is what the game loads.
    saved.Gold = 240;
    // The current file still holds the refused gold, so 240 can come from nowhere but this one.
    std::ofstream(dir / "ArmorfallVex_v_0_1.dat.prev", std::ios::binary) << Assets::Scripts::EncodeSaveFile(saved);
    j = nlohmann::json::parse(RunArmorfall("profile show " + DataArg()).out);
    EXPECT_EQ(j["saveFile"]["status"], "previous save");
    EXPECT_EQ(j["gold"], 240.0);
    EXPECT_TRUE(fs::exists(file)) << "showing moves nothing";
}

TEST_F(ProfileCli, ErrorsGoToStderrWithANonZeroExit) {
    // The assets folder is needed even to show a profile, because the catalogue is read from it.
    EXPECT_NE(RunArmorfall("profile show --assets /nonexistent " + DataArg()).code, 0);
    EXPECT_NE(RunArmorfall("profile").code, 0);
    EXPECT_NE(RunArmorfall("--no-such-flag").code, 0);
    // Stderr is dropped by default, so finding the text here also proves that --version, and
    // --help below, print to stdout.
    Result v = RunArmorfall("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("1.0"), std::string::npos);
    Result h = RunArmorfall("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("profile"), std::string::npos);
}
