/*
 * Tests the components that allow one instance per engine: the game data container with its save
 * component and shared record, and the two singleton bases through small subclasses. Each test
 * builds its own engine and, where a removal has to take effect, runs a frame, since a duplicate's
 * object goes away only at the end of one. Loading is observed through captured log lines and the
 * record's gold. Gateway's hooks report to a journal behind a file-level pointer, which has to be
 * set before a Gateway exists and stay valid until its engine is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "game/data/GameDataContainer.h"
#include "game/data/VexUtilsSingleton.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

// What a scene that holds the data container builds: the save component and the container
// on one object, wired to the shared record.
GameDataContainer* BuildContainer(af::Engine& engine, PlayerData& record, const std::filesystem::path& folder) {
    // The save component comes first because the container takes its pointer. With both on one
    // object, removing a duplicate container's object removes its save component too.
    af::Object* holder = engine.CreateObject("GameData");
    auto* save = holder->AddComponent<SaveDataContainer>(folder, nullptr);
    return holder->AddComponent<GameDataContainer>(save, &record);
}

af::EngineSettings Headless(const std::filesystem::path& folder = {}) {
    af::EngineSettings settings;
    settings.dataFolder = folder;
    settings.fixedFrameTime = 0.02;
    return settings;
}

// Compares whole lines, markup included, so a line that merely contains the text does not count.
int CountLines(const af::LogCapture& log, const std::string& line) {
    int n = 0;
    for (const auto& l : log.Lines()) n += l == line;
    return n;
}

} // namespace

TEST(GameDataContainerTest, FirstContainerStaysAndLoadsAcrossSceneLoads) {
    datatest::Scratch scratch;
    PlayerData record = datatest::AuthoredRecord();
    af::Engine engine(Headless(scratch.Path()));
    engine.RegisterScene("Menu", [](af::Engine& e) { e.CreateObject("menu"); });
    // The capture has to start before the container is built, since the load it looks for happens
    // while the component is being added. The scratch folder holds no save yet, hence the default
    // load.
    af::LogCapture log;
    GameDataContainer* container = BuildContainer(engine, record, scratch.Path());
    EXPECT_EQ(GameDataContainer::Instance(engine), container);
    EXPECT_EQ(container->CurrentPlayerData(), &record);
    EXPECT_EQ(CountLines(log, "LOAD DEFAULT"), 1);
    engine.LoadScene("Menu");
    engine.Frame(0.02);
    EXPECT_EQ(GameDataContainer::Instance(engine), container);
    EXPECT_TRUE(container->GetObject().KeptAcrossLoads());
}

TEST(GameDataContainerTest, SecondContainerRemovesItsObjectYetLoadsOnce) {
    datatest::Scratch scratch;
    PlayerData record = datatest::AuthoredRecord();
    af::Engine engine(Headless(scratch.Path()));
    GameDataContainer* first = BuildContainer(engine, record, scratch.Path());
    record.gold = 640;
    ASSERT_TRUE(first->SaveData->Save());
    record.gold = 1;  // changed in memory only: the duplicate's load brings the file back

    af::LogCapture log;
    GameDataContainer* second = BuildContainer(engine, record, scratch.Path());
    // Taken before the frame runs: afterwards `second` points to a destroyed component, while the
    // handle can still be asked.
    af::Handle<af::Object> secondObject(&second->GetObject());
    EXPECT_EQ(CountLines(log, "<b>Load File:</b> " + first->SaveData->FilePath()), 1);
    EXPECT_FLOAT_EQ(record.gold, 640.0f);
    EXPECT_EQ(GameDataContainer::Instance(engine), first);
    engine.Frame(0.02);
    EXPECT_FALSE(secondObject) << "the duplicate's object is gone at the end of the frame";
    EXPECT_EQ(GameDataContainer::Instance(engine), first);
    // The first container loaded before the capture began, so the single line belongs to the
    // duplicate, and the frame that removed it added no other.
    EXPECT_EQ(CountLines(log, "<b>Load File:</b> " + first->SaveData->FilePath()), 1);
}

TEST(GameDataContainerTest, QuitSavesThroughTheSaveComponent) {
    datatest::Scratch scratch;
    PlayerData record = datatest::AuthoredRecord();
    {
        af::Engine engine(Headless(scratch.Path()));
        BuildContainer(engine, record, scratch.Path());
        record.gold = 99;
        // Quit only records the request; Run then ends the loop and delivers the quit. Closing the
        // block tears the engine down before the file is read back.
        engine.Quit();
        engine.Run(1);
    }
    EXPECT_FLOAT_EQ(SaveDataContainer::ReadFile(scratch.Path().string() + std::string(SaveDataContainer::SavePath)).Gold, 99.0f);
    af::Engine next(Headless(scratch.Path()));
    EXPECT_EQ(GameDataContainer::Instance(next), nullptr) << "each run keeps its own instance";
}

namespace {

struct Journal {
    std::vector<std::string> calls;
};
// A Gateway is added without constructor arguments, so its hooks reach the test's journal through
// this pointer.
Journal* journal = nullptr;

class Gateway : public Vex::Utils::Singleton<Gateway> {
public:
    void SaveState() override { journal->calls.push_back("save"); }

protected:
    void GameSetup() override { journal->calls.push_back("setup"); }
    void GameDestroy() override { journal->calls.push_back("destroy"); }
};

class Keeper : public Vex::Utils::SingletonPersistant<Keeper> {};

} // namespace

TEST(VexSingletonTest, RegistersTheFirstAndRemovesLaterCopies) {
    Journal j;
    journal = &j;
    {
        // The inner block destroys the engine while the journal is still set, so a hook called
        // during teardown has somewhere to write.
        af::Engine engine(Headless());
        Gateway* first = engine.CreateObject("ads")->AddComponent<Gateway>();
        EXPECT_EQ(Gateway::Instance(engine), first);
        EXPECT_TRUE(Gateway::IsActive(engine));
        // The expected text includes the unnamed namespace, so moving or renaming the class
        // changes it.
        EXPECT_EQ(first->TypeName(), "(anonymous namespace)::Gateway");
        EXPECT_FALSE(first->GetObject().KeptAcrossLoads());
        EXPECT_EQ(j.calls, std::vector<std::string>{"setup"});

        af::Object* copyObject = engine.CreateObject("ads copy");
        copyObject->AddComponent<Gateway>();
        af::Handle<af::Object> copy(copyObject);
        engine.Frame(0.02);
        EXPECT_FALSE(copy);
        EXPECT_EQ(Gateway::Instance(engine), first);
        EXPECT_EQ(j.calls, std::vector<std::string>{"setup"}) << "a removed copy runs no hooks";

        // Pausing and resuming each save once, which gives two entries after the setup.
        engine.SetApplicationPaused(true);
        engine.SetApplicationPaused(false);
        EXPECT_EQ(j.calls, (std::vector<std::string>{"setup", "save", "save"}));
        j.calls.clear();
        // Destruction waits for the frame. The save comes before the destroy hook, so state is
        // stored while the component is still set up.
        engine.Destroy(&first->GetObject());
        engine.Frame(0.02);
        EXPECT_EQ(j.calls, (std::vector<std::string>{"save", "destroy"}));
        EXPECT_FALSE(Gateway::IsActive(engine));
    }
    journal = nullptr;
}

// The flag is the difference from Gateway, whose object is not kept across loads.
TEST(VexSingletonTest, PersistantKeepsItsObjectAcrossLoads) {
    af::Engine engine(Headless());
    Keeper* keeper = engine.CreateObject("notifications")->AddComponent<Keeper>();
    EXPECT_TRUE(keeper->GetObject().KeptAcrossLoads());
    EXPECT_EQ(Keeper::Instance(engine), keeper);
}
