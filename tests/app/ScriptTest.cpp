// Menu scripts: what a line means and what it refuses, and the runner against a small widget
// tree: taps only on what is shown and can be tapped, names and paths, the topmost first, waits
// on the game's clock, expected texts, screenshots without a window, and an advertisement
// waited out before a tap.
#include <gtest/gtest.h>

#include <sstream>

#include "game/app/MenuScript.h"
#include "game/app/ScriptRunner.h"
#include "platform/ads/AdsService.h"
#include "platform/ads/HouseAdsProvider.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace {

// Turns script text held in memory into steps. A malformed line leaves here as an
// app::ScriptError, which only ParseError below catches.
std::vector<app::ScriptStep> Parse(const std::string& text) {
    std::istringstream in(text);
    return app::ParseScript(in);
}

// Gives back the parser's message, or "(parsed)" when nothing was thrown, so a bad line that is
// wrongly accepted differs from the expected message instead of passing unnoticed. Other exception
// types go through.
std::string ParseError(const std::string& text) {
    try {
        Parse(text);
    } catch (const app::ScriptError& e) {
        return e.what();
    }
    return "(parsed)";
}

// A canvas of a few widgets on an engine at a tenth of a second a frame.
struct Fixture : app::ScriptHost {
    // The order of creation counts: the panel comes before the loose button, so of the two widgets
    // named "OK" the loose one is drawn last. Hidden, Locked and Faded each fail to take a tap for
    // a reason of their own: an inactive object, a button that is not interactable, and an alpha
    // of zero.
    Fixture() {
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<af::UiRoot>();
        panel = engine.CreateObject("Panel", canvas);
        ok = Button("OK", engine.CreateObject("Row", panel));
        loose = Button("OK", canvas);
        hidden = Button("Hidden", canvas);
        hidden->GetObject().SetActive(false);
        locked = Button("Locked", canvas);
        locked->interactable = false;
        faded = Button("Faded", canvas);
        faded->GetObject().AddComponent<af::FadeGroup>()->SetAlpha(0);
        engine.CreateObject("Caption", panel)->AddComponent<af::Label>("Gold: 150");
    }
    // Each in a place of its own along the top of the canvas.
    af::ButtonWidget* Button(const std::string& name, af::Object* parent) {
        af::Object* o = engine.CreateObject(name, parent);
        // Steps of 60 against a size of 50 leave a gap of 10, so no button of the fixture lies
        // over another and hides it from a tap.
        af::EnsureWidgetRect(*o).SetFixed({0, 0}, {0, 0}, {60.0f * static_cast<float>(placed++), 0}, {50, 50});
        auto* b = o->AddComponent<af::ButtonWidget>();
        b->onClick.Add([this, name] { taps.push_back(name + "@" + std::to_string(engine.time.realtimeSinceStartup)); });
        return b;
    }
    af::Engine& Engine() override { return engine; }
    // Script time passes only through here, a tenth of a second a call, so waiting takes no real
    // time and `frames` tells how often the runner let the game move on.
    void Frame() override {
        engine.Frame(0.1);
        ++frames;
    }
    bool Draws() const override { return draws; }
    // Fails with a fixed reason, which a caller may decline by passing null.
    bool Screenshot(const std::string&, std::string* why) override {
        if (why) *why = "the disk is full";
        return false;
    }
    // Each call gets a new runner, but the engine, its clock and the recorded taps carry over from
    // one call to the next on the same fixture.
    app::ScriptResult Run(const std::string& text) {
        app::ScriptRunner runner(*this, nullptr);
        return runner.Run(Parse(text));
    }

    af::Engine engine{af::EngineSettings{.fixedFrameTime = 0.1}};
    af::Object* canvas;
    af::Object* panel;
    af::ButtonWidget *ok, *loose, *hidden, *locked, *faded;
    std::vector<std::string> taps;
    int frames = 0;
    int placed = 0;
    // False makes a screenshot step a counted refusal that leaves the script running; true lets
    // the step reach Screenshot, whose failure then ends the script.
    bool draws = false;
};

} // namespace

TEST(MenuScript, LinesBecomeStepsWithTheirNamesAndTimes) {
    const auto steps = Parse(
        "# a comment\n"
        "\n"
        "click A|B\n"
        "  wait 2.5  \n"
        "until-visible WinPopup|LosePopup\n"
        "until-visible \"ShopBlock:Tiger 2\" 10\n"
        "until-scene Steppe 90\n"
        "expect \"ShopBlock:Panzer IV/priceText\" 1500\n"
        "expect gold \"1 500 \"\n"
        "autopilot on\n"
        "screenshot shots/side.png\n");
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(steps[1].seconds, 2.5);
    EXPECT_EQ(steps[2].names, (std::vector<std::string>{"WinPopup", "LosePopup"}));
    EXPECT_EQ(steps[2].seconds, app::DefaultVisibleTimeout);
    // Quotes keep a name with a space in one piece, and the number after the closing quote is
    // still read as the timeout.
    EXPECT_EQ(steps[3].names, (std::vector<std::string>{"ShopBlock:Tiger 2"}));
    EXPECT_EQ(steps[3].seconds, 10);
    EXPECT_EQ(steps[4].seconds, 90);
    EXPECT_EQ(steps[5].names.front(), "ShopBlock:Panzer IV/priceText");
    // The expected text stays a string and is not turned into a number. Quoted, as in the next
    // step, it keeps its inner and trailing spaces.
    EXPECT_EQ(steps[5].text, "1500");
    EXPECT_EQ(steps[6].text, "1 500 ");
    EXPECT_TRUE(steps[7].on);
    EXPECT_EQ(steps[8].text, "shots/side.png");
    EXPECT_EQ(app::Describe(steps[0]), "click A|B");
}

TEST(MenuScript, ALineThatMeansNothingIsRefusedWithItsNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"wait x", "line 1: wait needs a number of seconds, got 'x'"},
        {"wait -1", "line 1: wait needs a number of seconds, got '-1'"},
        {"wait", "line 1: wait needs a number of seconds, got ''"},
        {"# c\nclick", "line 2: click needs a widget name"},
        {"click a||b", "line 1: click needs a widget name after '|'"},
        {"autopilot maybe", "line 1: autopilot takes on or off, got 'maybe'"},
        {"expect gold", "line 1: expect needs a text after the widget name"},
        {"expect \"gold 5", "line 1: expect: a quoted name has no closing quote"},
        {"until-scene A|B", "line 1: until-scene takes one scene name"},
        {"screenshot", "line 1: screenshot needs a file name"},
        {"\n\njump high",
         "line 3: unknown step 'jump' (click, wait, until-visible, until-scene, expect, autopilot, screenshot)"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(ParseError(text), message) << text;
}

TEST(MenuScript, ATapGoesToTheFirstNameThatIsShownAndCanBeTapped) {
    Fixture f;
    // The names are alternatives tried in order: the first three are passed over without an error,
    // and Panel/OK takes the tap.
    EXPECT_TRUE(f.Run("click Hidden|Locked|Faded|Panel/OK").ok);
    ASSERT_EQ(f.taps.size(), 1u);
    EXPECT_EQ(f.taps[0].substr(0, 3), "OK@");
    EXPECT_EQ(f.frames, 1) << "a frame after the tap";
    // "Panel/OK" is the one under the panel (not a direct child); a bare "OK" takes the topmost,
    // the one drawn last.
    EXPECT_EQ(app::FindWidgets(f.engine, "Panel/OK"), (std::vector<af::Object*>{&f.ok->GetObject()}));
    // FindWidgets puts the topmost match first, so front() is the one a click on a bare name would
    // try first.
    EXPECT_EQ(app::FindWidgets(f.engine, "OK").front(), &f.loose->GetObject());
    EXPECT_TRUE(app::FindWidgets(f.engine, "Row/Panel/OK").empty()) << "ancestors in order";
}

TEST(MenuScript, WhatCannotBeTappedStopsTheScriptSayingWhy) {
    // A widget faded to zero gives the same answer as an inactive one. The caption is shown, but
    // it is a label without a button.
    const std::pair<const char*, const char*> cases[] = {
        {"click Hidden", "'Hidden' is not shown"},
        {"click Faded", "'Faded' is not shown"},
        {"click Locked", "'Locked' cannot be tapped now"},
        {"click Caption", "'Caption' is not a button"},
        {"click Nothing", "there is no widget named 'Nothing'"},
    };
    for (const auto& [script, why] : cases) {
        Fixture f;
        const app::ScriptResult r = f.Run("wait 0.1\n" + std::string(script) + "\nclick OK\n");
        EXPECT_FALSE(r.ok) << script;
        EXPECT_EQ(r.line, 2) << script;
        EXPECT_EQ(r.message, why);
        EXPECT_TRUE(f.taps.empty()) << "nothing after the failed step runs";
    }
}

TEST(MenuScript, ATapOnAButtonUnderAPanelLandsOnThePanel) {
    Fixture f;
    // A modal panel on a canvas of its own, drawn over the fixture's, with a backdrop that takes
    // every tap.
    af::Object* modal = f.engine.CreateObject("ModalPanel");
    modal->AddComponent<af::UiRoot>()->sortOrder = 20;
    modal->AddComponent<af::ImageView>()->blocksPointer = true;
    // The button itself is shown and can be tapped; the step fails because the panel takes the tap
    // at the button's place.
    const app::ScriptResult r = f.Run("click Panel/OK");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "'Panel/OK' is covered by 'ModalPanel'");
    EXPECT_TRUE(f.taps.empty());
    // With the panel gone the same click works, so the cover was all that stood in its way.
    modal->SetActive(false);
    EXPECT_TRUE(f.Run("click Panel/OK").ok);
}

TEST(MenuScript, WaitsRunOnTheGamesClockAndTimeOut) {
    Fixture f;
    // The hidden button comes out after a second and a half of the game's time.
    f.hidden->GetObject().SetActive(false);
    af::Object* timer = f.engine.CreateObject("timer");
    // Runs inside the engine's own frames, so the button appears in the middle of the runner's
    // wait.
    struct Reveal : af::Component {
        af::Object* target = nullptr;
        void OnFrame() override {
            if (GetEngine().time.realtimeSinceStartup >= 1.5) target->SetActive(true);
        }
    };
    timer->AddComponent<Reveal>()->target = &f.hidden->GetObject();
    // The wait ends once the button is shown, about fifteen frames in, and the click adds a frame.
    // That puts the clock between 1.5 and 2 seconds, well short of the 5 second timeout.
    EXPECT_TRUE(f.Run("until-visible Hidden 5\nclick Hidden").ok);
    EXPECT_GE(f.engine.time.realtimeSinceStartup, 1.5);
    EXPECT_LT(f.engine.time.realtimeSinceStartup, 2.0);

    Fixture g;
    const app::ScriptResult r = g.Run("until-visible Hidden|Nothing 2");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "timed out after 2 s waiting for 'Hidden' or 'Nothing' to be shown");
    // The clock moves in steps of 0.1, so the timeout can be noticed up to a frame late; 0.11
    // allows for that frame and some rounding.
    EXPECT_NEAR(g.engine.time.realtimeSinceStartup, 2.0, 0.11);
    const app::ScriptResult s = g.Run("until-scene Menu 1");
    EXPECT_EQ(s.message, "timed out after 1 s waiting for the scene 'Menu' (now '')");
}

TEST(MenuScript, ExpectFindsTheTextInAShownLabelAndOtherwiseSaysWhatIsShown) {
    Fixture f;
    // The panel has no label of its own: the text is found in the caption below it, and a part of
    // the text, "150" in "Gold: 150", is enough.
    EXPECT_TRUE(f.Run("expect Panel 150").ok);
    EXPECT_EQ(f.Run("expect Panel 200").message, "'Panel' shows 'Gold: 150', not '200'");
    // The caption's own active flag is untouched; its inactive parent is what hides it.
    f.panel->SetActive(false);
    EXPECT_EQ(f.Run("expect Caption 150").message, "no label is shown at 'Caption'");
}

TEST(MenuScript, AScreenshotWithoutAWindowIsRefusedAndTheScriptGoesOn) {
    Fixture f;
    const app::ScriptResult headless = f.Run("screenshot a.png\nclick OK\nscreenshot b.png");
    EXPECT_TRUE(headless.ok);
    EXPECT_EQ(headless.refusedScreenshots, 2);
    EXPECT_EQ(f.taps.size(), 1u);
    // With a window, a picture that cannot be written is a failed step.
    f.draws = true;
    const app::ScriptResult windowed = f.Run("screenshot a.png");
    EXPECT_FALSE(windowed.ok);
    EXPECT_EQ(windowed.message, "no screenshot: the disk is full");
}

TEST(MenuScript, AnAdvertisementOverTheScreenIsWatchedToItsEndBeforeATap) {
    Fixture f;
    // The runner is given only this host and a null pointer, so it learns of the advertisement
    // through the engine.
    auto& ads = f.engine.AddService<af::AdsService>(std::make_unique<af::HouseAdsProvider>(f.engine));
    auto& house = dynamic_cast<af::HouseAdsProvider&>(ads.Provider());
    house.Show(ads, af::AdFormat::Rewarded, "unit");
    ASSERT_NE(house.Card(), nullptr);
    EXPECT_TRUE(f.Run("click Panel/OK").ok);
    EXPECT_EQ(house.Card(), nullptr);
    ASSERT_EQ(f.taps.size(), 1u);
    // The advertisement was put up before the first frame, at time zero, so the tap's own time
    // must be at least the show's duration. substr(3) skips "OK@".
    EXPECT_GE(std::stod(f.taps[0].substr(3)), house.showDuration) << "the tap came after the advertisement's time";
}
