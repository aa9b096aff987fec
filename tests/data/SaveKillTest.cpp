// A save interrupted by a hard kill at any moment must leave a file that decodes: either the
// previous save or the new one, never a torn mix; the previous generation beside it as well.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "DataTestSupport.h"
#include "game/data/SaveArchive.h"
#include "game/data/SaveDataContainer.h"
#include "game/data/SaveFileIO.h"
#include "platform/engine/Log.h"

using namespace Assets::Scripts;

namespace {

// The child: saves as fast as it can, each save a little different, until it is killed.
[[noreturn]] void SaveForever(const std::filesystem::path& folder) {
    af::Log::SetSink([](af::LogLevel, std::string_view) {});
    PlayerData record = datatest::AuthoredRecord();
    SaveDataContainer save(folder, nullptr);
    save.SetPlayerData(&record);
    for (int i = 1;; ++i) {
        record.gold = static_cast<float>(i);
        record.ammoAmount = i;
        // Vary the length too, so a torn write could not pass as a shorter valid file.
        record.tankCrew.tankCrewMembers[0].setup[0].bonus.resize(2 + i % 7);
        if (!save.Save()) ::_exit(2);
    }
}

} // namespace

TEST(SaveKillTest, HardKillDuringSavesNeverLeavesAnUndecodableFile) {
    datatest::Scratch scratch;
    SaveDataContainer reader(scratch.Path(), nullptr);
    const std::filesystem::path file = reader.FilePath();
    std::mt19937 random(12345);
    float lastGold = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) SaveForever(scratch.Path());
        // Let it save at least once (the first round starts with no file), then strike at a
        // random moment within the next stretch of saves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

        SaveData saved;
        ASSERT_NO_THROW(saved = SaveDataContainer::ReadFile(file)) << "round " << round;
        // Every child restarts its count, so only the file's own consistency can be checked.
        EXPECT_EQ(saved.AmmoAmount, static_cast<int>(saved.Gold)) << "round " << round;
        EXPECT_GE(saved.Gold, 1.0f);
        lastGold = saved.Gold;
        if (std::filesystem::exists(reader.PreviousFilePath())) {
            SaveData previous;
            ASSERT_NO_THROW(previous = SaveDataContainer::ReadFile(reader.PreviousFilePath())) << "round " << round;
            EXPECT_EQ(previous.AmmoAmount, static_cast<int>(previous.Gold)) << "round " << round;
        }
    }
    EXPECT_GE(lastGold, 1.0f);
    // The kills leave temporary files behind; the next start removes them.
    PlayerData record = datatest::AuthoredRecord();
    reader.SetPlayerData(&record);
    EXPECT_EQ(reader.Load(), SaveDataContainer::LoadResult::Loaded);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ArmorfallVex_v_0_1.dat" || name == "ArmorfallVex_v_0_1.dat.prev") << name;
    }
}
