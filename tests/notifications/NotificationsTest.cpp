// The local-notifications layer: a reminder kept in the preference store, replaced by the next,
// shown once when it falls due (during the run or at the next start), and the game's holder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/Vex_Notifications.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/notifications/Notifications.h"
#include "tests/support/ScratchFolder.h"

namespace {

// One recorded notification. The defaulted comparison lets a test check the whole recorded list at
// once, so a missing, repeated or reordered notification fails as surely as a wrong text.
struct Shown {
    std::string title, message;
    bool operator==(const Shown&) const = default;
};

// A run with a store in the scratch folder, a clock the test moves and a notifier that records.
struct GameRun {
    // The notifier captures this and the clock captures the now pointer, so a run must not be
    // moved or copied, and the clock variable has to outlive it. The tests declare now before the
    // run for that reason.
    explicit GameRun(const std::filesystem::path& folder, std::int64_t* now) {
        prefs = &engine.AddService<af::Prefs>(folder / "prefs.sqlite");
        service = &engine.AddService<af::Notifications>(
            prefs,
            [this](const std::string& t, const std::string& m) {
                shown.push_back({t, m});
                return true;
            },
            [now] { return *now; });
    }
    // Frames of a second each: the service looks at the schedule about once a second.
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0);
    }
    af::Engine engine{af::EngineSettings{.fixedFrameTime = 1.0}};
    // Both pointers are borrowed: the services belong to the engine and go with it.
    af::Prefs* prefs = nullptr;
    af::Notifications* service = nullptr;
    std::vector<Shown> shown;
};

} // namespace

TEST(Notifications, ASentReminderIsKeptInTheStoreAndShownOnceWhenItFallsDue) {
    af::test::ScratchFolder scratch;
    std::int64_t now = 1'700'000'000;
    GameRun run(scratch.Path(), &now);
    run.service->Send({"World at war!", "Battle is waiting!", 86400});
    // The due time is the clock plus the delay, 1700000000 + 86400, stored as decimal text.
    EXPECT_EQ(run.prefs->GetString(af::Notifications::DueKey), "1700086400");
    EXPECT_EQ(run.prefs->GetString(af::Notifications::TitleKey), "World at war!");
    run.Seconds(3);
    EXPECT_TRUE(run.shown.empty()) << "not due yet";
    // Frames never move this clock, only the test does. It now stands one second short of the due
    // time, and the next addition makes the two equal, so a reminder must count as due at equality
    // and not just after it.
    now += 86399;
    run.Seconds(2);
    EXPECT_TRUE(run.shown.empty());
    now += 1;
    // Several looks at the schedule follow the due moment, so a reminder that was not forgotten
    // would be recorded more than once.
    run.Seconds(5);
    EXPECT_EQ(run.shown, (std::vector<Shown>{{"World at war!", "Battle is waiting!"}}));
    EXPECT_FALSE(run.prefs->HasKey(af::Notifications::DueKey)) << "forgotten once shown";
    EXPECT_FALSE(run.service->Pending());
}

TEST(Notifications, EachNewReminderReplacesTheLast) {
    af::test::ScratchFolder scratch;
    std::int64_t now = 1000;
    GameRun run(scratch.Path(), &now);
    run.service->Send({"first", "one", 10});
    now = 1005;
    run.service->Send({"second", "two", 10});
    ASSERT_TRUE(run.service->Pending());
    EXPECT_EQ(run.service->Pending()->due, 1015);
    // Past the first reminder's time of 1010 but before the second's 1005 + 10 = 1015, so only a
    // leftover first reminder could show here.
    now = 1012;
    run.Seconds(2);
    EXPECT_TRUE(run.shown.empty()) << "the first one's time means nothing now";
    now = 1015;
    run.Seconds(2);
    EXPECT_EQ(run.shown, (std::vector<Shown>{{"second", "two"}}));
}

TEST(Notifications, AReminderThatFellDueWhileTheGameWasClosedIsShownAtTheNextStart) {
    af::test::ScratchFolder scratch;
    std::int64_t now = 5000;
    {
        // The inner scope ends this run before the next one opens the same store. The reminder is
        // due at 5060 and crosses over in the file alone.
        GameRun first(scratch.Path(), &now);
        first.service->Send({"World at war!", "Battle is waiting!", 60});
        first.Seconds(1);
        EXPECT_TRUE(first.shown.empty());
    }
    now = 9000;  // the game was closed meanwhile
    GameRun next(scratch.Path(), &now);
    next.Seconds(1);
    EXPECT_EQ(next.shown.size(), 1u);
    // The second run is still alive and holds the same store, so this one relies on the removal of
    // the shown reminder having reached the file already.
    GameRun third(scratch.Path(), &now);
    third.Seconds(3);
    EXPECT_TRUE(third.shown.empty()) << "never twice for one due time";
}

TEST(Notifications, ADueTimeThatIsNotANumberIsDroppedAndTextsAreBounded) {
    af::test::ScratchFolder scratch;
    std::int64_t now = 100;
    GameRun run(scratch.Path(), &now);
    // Written straight to the store, past Send, to imitate a damaged record that the service meets
    // when it looks at the schedule.
    run.prefs->SetString(af::Notifications::TitleKey, "x");
    run.prefs->SetString(af::Notifications::DueKey, "tomorrow");
    {
        af::LogCapture log;
        run.Seconds(2);
        EXPECT_TRUE(log.Contains("no readable due time"));
    }
    EXPECT_FALSE(run.prefs->HasKey(af::Notifications::DueKey));
    EXPECT_TRUE(run.shown.empty());

    // Past the limit a text is cut, and never inside a character ("é" is two bytes).
    std::string title(af::Notifications::MaxText - 1, 'a');
    // The two-byte character starts at the last byte the limit allows, so it would be split. It is
    // dropped whole, which leaves one byte fewer than the limit.
    title += "\xc3\xa9tail";
    // The delay of -50 counts as 0, so the due time is the clock's 100 and not 50.
    run.service->Send({title, "m", -50});
    ASSERT_TRUE(run.service->Pending());
    EXPECT_EQ(run.service->Pending()->title, std::string(af::Notifications::MaxText - 1, 'a'));
    EXPECT_EQ(run.service->Pending()->due, 100) << "a negative delay is now";
}

TEST(Notifications, WithoutAStoreTheReminderLastsTheRun) {
    std::int64_t now = 10;
    int shown = 0;
    af::Engine engine{af::EngineSettings{.fixedFrameTime = 1.0}};
    // With no store the schedule lives in the service alone. The lambdas refer to locals declared
    // before the engine, so these outlive the service that calls them.
    auto& service = engine.AddService<af::Notifications>(
        nullptr, [&](const std::string&, const std::string&) { return ++shown > 0; }, [&] { return now; });
    service.Send({"t", "m", 5});
    now = 15;
    for (int i = 0; i < 3; ++i) engine.Frame(1.0);
    EXPECT_EQ(shown, 1);
}

TEST(Notifications, WithoutADesktopNotifierNothingIsShownAndTheGameGoesOn) {
    af::Engine engine;
    af::Notifications service(engine, nullptr);
    const char* path = std::getenv("PATH");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = path ? path : "";
    // The search path is emptied of programs so the result is the same on a machine that has a
    // notifier. It belongs to the whole process, so it is put back before the test ends; the
    // expectations between do not abort, so the restoring line is reached.
    setenv("PATH", "/nonexistent-af-path", 1);
    af::LogCapture log;
    EXPECT_FALSE(service.DesktopNotify("World at war!", "Battle is waiting!"));
    EXPECT_FALSE(service.DesktopNotify("again", "quietly"));
    setenv("PATH", saved.c_str(), 1);
    int mentions = 0;
    for (const std::string& line : log.Lines()) mentions += line.find("no desktop notifier") != std::string::npos;
    EXPECT_EQ(mentions, 1) << "said once, not at every reminder";
}

TEST(Notifications, TheGamesHolderWritesTheRecordAndSendsItAndASecondHolderGoes) {
    af::test::ScratchFolder scratch;
    std::int64_t now = 50;
    GameRun run(scratch.Path(), &now);
    Vex_Notifications* holder = Vex_Notifications::Create(run.engine);
    ASSERT_NE(holder, nullptr);
    holder->SendNotification("World at war!", "Battle is waiting!", 86400);
    EXPECT_EQ(holder->notification.delay, 86400);
    EXPECT_EQ(run.service->Pending()->due, 86450);
    EXPECT_EQ(Vex_Notifications::Create(run.engine), holder);
    // The count is taken after a frame, so that a duplicate whose removal waits for the frame
    // would be gone by then.
    run.engine.Frame(1.0);
    EXPECT_EQ(run.engine.FindAll<Vex_Notifications>().size(), 1u);
    EXPECT_TRUE(run.engine.Find("Vex_Notifications")->KeptAcrossLoads());
}
