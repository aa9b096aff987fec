/*
 * Checks line breaking, alignment, best-fit sizing, bold runs, UTF-8 decoding and the refusal of
 * bad font files. The layout tests share a fixture that loads a regular and a bold face before
 * each test and skips the test when either cannot be loaded. Most of them lay text out through one
 * helper and compare line counts, widths and glyph positions, so they hold without fixing exact
 * glyph metrics. The decoding and font-file tests stand outside the fixture and also run where the
 * faces are not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"

namespace {

const std::filesystem::path FontFolder = "/usr/share/fonts/truetype/dejavu";

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        regular = af::Font::Load(FontFolder / "DejaVuSans.ttf", &error);
        bold = af::Font::Load(FontFolder / "DejaVuSans-Bold.ttf", &error);
        // GTEST_SKIP returns from SetUp and the test body does not run, so the tests may
        // dereference regular without checking it.
        if (!regular || !bold) GTEST_SKIP() << error;
    }
    // Lays the text out as a single run that is not bold. The bold face is handed over all the
    // same, as a plain pointer; the fixture keeps ownership.
    af::TextBlock Lay(const std::string& text, af::UiBox box, af::UiAlign align = af::UiAlign::TopLeft,
                      bool wrap = true, float pixels = 20) {
        return af::LayOutText(*regular, bold.get(), {{text, false, {}}}, pixels, box, align, wrap);
    }
    std::unique_ptr<af::Font> regular, bold;
};

TEST_F(TextLayout, WrapsAtWordsWhenTheBoxIsNarrow) {
    auto wide = Lay("alpha beta gamma", {0, 0, 1000, 100});
    EXPECT_EQ(wide.lines, 1);
    // At 0.45 of the one-line width each word fits by itself but no two neighbours do, hence three
    // lines.
    auto narrow = Lay("alpha beta gamma", {0, 0, wide.width * 0.45f, 100});
    EXPECT_EQ(narrow.lines, 3);
    EXPECT_LE(narrow.width, wide.width * 0.45f);
    auto unwrapped = Lay("alpha beta gamma", {0, 0, wide.width * 0.45f, 100}, af::UiAlign::TopLeft, false);
    EXPECT_EQ(unwrapped.lines, 1);
    EXPECT_EQ(Lay("one\ntwo", {0, 0, 1000, 100}).lines, 2);
}

TEST_F(TextLayout, AlignsInsideTheBox) {
    af::UiBox box{100, 50, 400, 200};
    auto left = Lay("Fire!", box);
    auto centre = Lay("Fire!", box, af::UiAlign::Center);
    auto bottomRight = Lay("Fire!", box, af::UiAlign::BottomRight);
    ASSERT_FALSE(left.glyphs.empty());
    EXPECT_NEAR(left.glyphs.front().x, 100, 0.01f);
    // The free space is split evenly: the first glyph starts at the box's left edge, 100, plus
    // half of what the text leaves of 400.
    EXPECT_NEAR(centre.glyphs.front().x, 100 + (400 - centre.width) / 2, 0.01f);
    EXPECT_NEAR(bottomRight.glyphs.front().x, 500 - bottomRight.width, 0.01f);
    EXPECT_GT(centre.glyphs.front().baseline, left.glyphs.front().baseline);
    // 250 is the bottom edge of the box, 50 + 200, just as 500 above is its right edge, 100 + 400.
    EXPECT_LT(bottomRight.glyphs.front().baseline, 250);
    EXPECT_GT(bottomRight.glyphs.front().baseline, centre.glyphs.front().baseline);
}

TEST_F(TextLayout, BestFitShrinksUntilTheTextFits) {
    af::UiBox box{0, 0, 120, 30};
    std::vector<af::UiTextRun> runs{{"MISSION ACCOMPLISHED", true, {}}};
    // 40 is the size to start from and 6 the smallest allowed; the result reports the size used in
    // pixels.
    auto fitted = af::LayOutTextBestFit(*regular, bold.get(), runs, 40, 6, box, af::UiAlign::Center, false);
    EXPECT_LT(fitted.pixels, 40);
    EXPECT_GE(fitted.pixels, 6);
    EXPECT_LE(fitted.width, 120.5f);
    auto roomy = af::LayOutTextBestFit(*regular, bold.get(), runs, 40, 6, {0, 0, 2000, 100}, af::UiAlign::Center, false);
    EXPECT_EQ(roomy.pixels, 40);
}

TEST_F(TextLayout, BoldRunsUseTheBoldFace) {
    auto plain = af::LayOutText(*regular, bold.get(), {{"Armour", false, {}}}, 24, {0, 0, 999, 99}, af::UiAlign::TopLeft, false);
    auto heavy = af::LayOutText(*regular, bold.get(), {{"Armour", true, {}}}, 24, {0, 0, 999, 99}, af::UiAlign::TopLeft, false);
    EXPECT_GT(heavy.width, plain.width);
    EXPECT_TRUE(heavy.glyphs.front().bold);
}

TEST_F(TextLayout, CharactersTheFaceLacksBecomeQuestionMarks) {
    auto block = Lay("A\xe4\xb8\xad\xc3\xa9", {0, 0, 999, 99});  // A, a CJK character, e-acute
    ASSERT_EQ(block.glyphs.size(), 3u);
    EXPECT_EQ(block.glyphs[1].codepoint, static_cast<std::uint32_t>('?'));
    EXPECT_EQ(block.glyphs[2].codepoint, 0xE9u);
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(af::DecodeUtf8("\xc3\xa9"), (std::vector<std::uint32_t>{0xE9}));
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(af::DecodeUtf8("a\xff" "b"), (std::vector<std::uint32_t>{'a', 0xFFFD, 'b'}));
    EXPECT_EQ(af::DecodeUtf8("\xc3"), (std::vector<std::uint32_t>{0xFFFD}));
    // E2 opens a three-byte sequence but 28 cannot continue it, so decoding resumes at 28, which
    // survives as '('. The stray A1 then gets a replacement of its own.
    EXPECT_EQ(af::DecodeUtf8("\xe2\x28\xa1"), (std::vector<std::uint32_t>{0xFFFD, '(', 0xFFFD}));
}

TEST(Font, AMissingFileNamesThePathAndThePackage) {
    std::string error;
    EXPECT_EQ(af::Font::Load("/nowhere/DejaVuSans.ttf", &error), nullptr);
    EXPECT_NE(error.find("/nowhere/DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos);
}

TEST(Font, ADamagedFileIsRefused) {
    auto dir = std::filesystem::temp_directory_path() / ("af-font-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // returned path is loaded.
    auto write = [&](const char* name, std::string bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    std::string error;
    EXPECT_EQ(af::Font::Load(write("text.ttf", "this is not a font at all"), &error), nullptr);
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
    // A real font's header promising 200 tables that are not there.
    std::string header("\x00\x01\x00\x00\x00\xc8\x00\x00\x00\x00\x00\x00", 12);
    // The bytes 00 C8 are the count, 200. At 16 bytes for each table entry, the 64 filler bytes
    // could hold four.
    EXPECT_EQ(af::Font::Load(write("cut.ttf", header + std::string(64, '\x7f')), &error), nullptr);
    // The real thing, cut short.
    std::ifstream real(FontFolder / "DejaVuSans.ttf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    // Without the installed font the stream yields no bytes, and this case is passed over.
    if (bytes.size() > 4096) {
        EXPECT_EQ(af::Font::Load(write("short.ttf", bytes.substr(0, 4096)), &error), nullptr);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
