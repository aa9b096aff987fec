/*
 * Feeds tagged text to ParseMarkup and compares the styled runs it returns, then checks the pieces
 * around it: colour parsing, escaping, and a Label that can show its tags as plain text. The table
 * tests take a row, parse its text and compare field by field. EscapeMarkup and ParseMarkup are
 * tested as a pair, since text that passes through both has to come out unchanged.
 */
#include <gtest/gtest.h>

#include "UiTestTree.h"
#include "platform/ui/Markup.h"

using namespace af;

namespace {

// The alpha is below 1 so that a lost or replaced label alpha shows up. A tag's own alpha
// multiplies it: 80 in hex is 128, which gives 128 / 255 * 0.5, about 0.251.
constexpr UiColor Base{1, 1, 1, 0.5f};
constexpr UiColor RedHalf{1, 0, 0, 0.5f};  // a marked-up colour keeps the label's alpha

// The expected runs are in reading order. An empty list means the text yields no run at all, not
// one run with empty text.
struct MarkupCase {
    const char* text;
    std::vector<UiTextRun> runs;
};

// Neighbouring runs of one style are joined and bold tags nest: in a<b>b<b>c</b>d</b>e the first
// closing tag ends only the inner bold, so "bcd" is a single bold run.
TEST(LabelMarkup, SplitsTextIntoStyledRuns) {
    const MarkupCase cases[] = {
        {"<b>File</b> x", {{"File", true, Base}, {" x", false, Base}}},
        {"plain", {{"plain", false, Base}}},
        {"", {}},
        {"<b></b>", {}},
        {"a<b>b<b>c</b>d</b>e",
         {{"a", false, Base}, {"bcd", true, Base}, {"e", false, Base}}},
        {"<color=#ff0000>ENEMY</color> DETECTED", {{"ENEMY", false, RedHalf}, {" DETECTED", false, Base}}},
        {"<color=red><b>HIT</b></color>", {{"HIT", true, RedHalf}}},
        {"<color=\"#f00\">x</color>", {{"x", false, RedHalf}}},
        {"<color=#00ff0080>g</color>", {{"g", false, {0, 1, 0, 128 / 255.0f * 0.5f}}}},
        // A tag left open applies to the end.
        {"<b>Reward: 240", {{"Reward: 240", true, Base}}},
        // What is not our markup stays as written.
        {"</b>x", {{"</b>x", false, Base}}},
        {"<i>x</i>", {{"<i>x</i>", false, Base}}},
        {"<color=#zz0000>x</color>", {{"<color=#zz0000>x</color>", false, Base}}},
        {"<color=#ff00>x", {{"<color=#ff00>x", false, Base}}},
        {"a < b", {{"a < b", false, Base}}},
        {"5 <b", {{"5 <b", false, Base}}},
        {"1 < 2 <b>yes</b>", {{"1 < 2 ", false, Base}, {"yes", true, Base}}},
        {"<<b>x</b>>", {{"<", false, Base}, {"x", true, Base}, {">", false, Base}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto runs = ParseMarkup(c.text, Base);
        // The loop below indexes both lists by the same i, so the counts must match first. A
        // mismatch ends the whole test, and the rows after it are not tried.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            EXPECT_EQ(runs[i].bold, c.runs[i].bold);
            EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-6f);
            EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-6f);
            EXPECT_NEAR(runs[i].color.b, c.runs[i].color.b, 1e-6f);
            EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-6f);
        }
    }
}

// Three, six or eight hex digits after '#' parse, as does a known name. In the eight-digit form
// the last pair is alpha, so #FF000000 is red with alpha 0.
TEST(LabelMarkup, ColourTextsThatParseAndThatDoNot) {
    struct Case {
        const char* text;
        bool parses;
        // Compared only when parses is true; the rows that fail leave it at its default.
        UiColor colour;
    };
    const Case cases[] = {
        {"#fff", true, {1, 1, 1, 1}},
        {"#336699", true, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
        {"#FF000000", true, {1, 0, 0, 0}},
        {"white", true, {1, 1, 1, 1}},
        {"", false, {}},
        {"#", false, {}},
        {"#12345", false, {}},
        {"#gg0000", false, {}},
        {"336699", false, {}},
        {"purple-ish", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto colour = ParseUiColor(c.text);
        ASSERT_EQ(colour.has_value(), c.parses);
        // A failed parse returns an empty optional, which must not be dereferenced.
        if (c.parses) {
            EXPECT_NEAR(colour->r, c.colour.r, 1e-6f);
            EXPECT_NEAR(colour->g, c.colour.g, 1e-6f);
            EXPECT_NEAR(colour->b, c.colour.b, 1e-6f);
            EXPECT_NEAR(colour->a, c.colour.a, 1e-6f);
        }
    }
}

TEST(LabelMarkup, LabelWithMarkupOffShowsTagsAsText) {
    Engine engine;
    Object* o = engine.CreateObject("label");
    auto* label = o->AddComponent<Label>("<b>File</b>");
    ASSERT_EQ(label->Runs().size(), 1u);
    EXPECT_TRUE(label->Runs()[0].bold);
    // The flag is a plain field with no setter to announce the change, so Runs() has to give the
    // new result on the next call.
    label->markup = false;
    ASSERT_EQ(label->Runs().size(), 1u);
    EXPECT_EQ(label->Runs()[0].text, "<b>File</b>");
    EXPECT_FALSE(label->Runs()[0].bold);
}

TEST(LabelMarkup, FontSizeRefusesNonsense) {
    Engine engine;
    auto* label = engine.CreateObject("label")->AddComponent<Label>();
    label->SetFontSize(30);
    // Capturing starts after the valid size is set, so the count below covers the four refused
    // values alone, one line for each.
    LogCapture log;
    for (float bad : {0.0f, -4.0f, NAN, INFINITY}) label->SetFontSize(bad);
    EXPECT_EQ(label->FontSize(), 30);
    EXPECT_EQ(log.Lines().size(), 4u);
}

} // namespace

// A player's name comes from another machine: inside the bold markup it shows as sent and
// starts no tag of its own, whatever it holds.
TEST(LabelMarkup, EscapedTextShowsAsWrittenInsideMarkup) {
    // The name that already holds &lt; is the subtle one: its '&' must be escaped too, or parsing
    // would turn it into a real '<' and the text would differ from what was sent.
    const char* names[] = {"Player1234", "<color=red>Evil</color>", "</b><b>", "a & b", "&lt;b&gt;", "<b", ">"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto runs = ParseMarkup("<b>" + EscapeMarkup(name) + "</b>", Base);
        // A tag that got through would split or restyle the text; "</b><b>" would close the outer
        // bold and open it again.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, name);
        EXPECT_TRUE(runs[0].bold);
    }
    // The '&' that an escape brings in is not escaped a second time, or '<' would come out as
    // &amp;lt;.
    EXPECT_EQ(EscapeMarkup("<b>&"), "&lt;b&gt;&amp;");
    // Escapes written into a label's own text read as their characters; a lone '&' stays.
    auto runs = ParseMarkup("1 &lt; 2 & 3", Base);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "1 < 2 & 3");
}
