// The report's plotting: round ticks, text and shapes where they were asked for, and a PNG that
// is a whole picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/plot/Charts.h"

namespace {

// Draws with the plotting code and then inspects the pixels or the written file, with no reference
// images. DarkPixels counts, in a given rectangle, the pixels whose first byte is below 128,
// reading four bytes per pixel row by row. The right and lower edges are left out, so a 10 by 10
// box counts at most 100. The rectangle must lie within the canvas, as no bounds are checked.
int DarkPixels(const af::plot::Canvas& c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (c.Pixels()[(static_cast<size_t>(y) * c.Width() + x) * 4] < 128) ++n;
    return n;
}

} // namespace

TEST(Plot, TicksAreRoundAndCoverTheRange) {
    // The vectors are compared exactly, so each tick has to be the nearest double to its decimal
    // value; 3 * 0.2 gives 0.6000000000000001 and would not match.
    EXPECT_EQ(af::plot::NiceTicks(0, 1, 5), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_EQ(af::plot::NiceTicks(0, 600, 6), (std::vector<double>{0, 100, 200, 300, 400, 500, 600}));
    // The count is a wish, not a promise. Ticks stay inside the range, so steps of 2.5 end at 5
    // because 7.5 lies beyond 7.
    EXPECT_EQ(af::plot::NiceTicks(0, 7, 3), (std::vector<double>{0, 2.5, 5}));
    EXPECT_EQ(af::plot::NiceTicks(-10, 10, 4), (std::vector<double>{-10, -5, 0, 5, 10}));
    // A range without width gives its one value instead of a step of zero.
    EXPECT_EQ(af::plot::NiceTicks(3, 3, 4), (std::vector<double>{3}));
}

TEST(Plot, TextAndShapesLandWhereTheyWereDrawn) {
    const auto face = af::plot::Face::Default();
    af::plot::Canvas c(200, 100);
    c.Text(*face, "Tiger", 10, 40, 20, {0, 0, 0, 255});
    EXPECT_GT(DarkPixels(c, 10, 20, 70, 45), 40) << "the word is there";
    EXPECT_EQ(DarkPixels(c, 100, 0, 200, 100), 0) << "and nowhere else";
    // The limits are loose because the exact width depends on the font's outlines.
    EXPECT_GT(face->Width("Tiger", 20), 40);
    EXPECT_LT(face->Width("Tiger", 20), 70);
    c.Fill(120, 60, 10, 10, {0, 0, 0, 255});
    EXPECT_EQ(DarkPixels(c, 120, 60, 130, 70), 100);
    c.Line(150, 10, 190, 10, {0, 0, 0, 255}, 2);
    EXPECT_GE(DarkPixels(c, 150, 8, 191, 12), 40);
    // Vertical text reads upwards: tall and narrow.
    af::plot::Canvas v(100, 200);
    // The text starts at y 150 and runs towards smaller y, so the box searched for it lies above
    // that point.
    v.Text(*face, "armour", 40, 150, 16, {0, 0, 0, 255}, af::plot::Align::Left, true);
    EXPECT_GT(DarkPixels(v, 25, 90, 60, 152), 30);
    EXPECT_EQ(DarkPixels(v, 60, 0, 100, 200), 0);
}

TEST(Plot, AChartIsWrittenAsAWholePng) {
    const auto face = af::plot::Face::Default();
    af::plot::BarChart chart;
    chart.title = "Win rate";
    chart.percent = true;
    chart.yMax = 1;
    chart.reference = 0.5;
    chart.bars = {{"AntiNazy", 0.3, 0.25, 0.35, "n=500"}, {"Nazy", 0.6, 0.55, 0.65, "n=500"}};
    const af::plot::Canvas c = af::plot::Draw(chart, *face, 400, 300);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("af-plot-" + std::to_string(::getpid()) + ".png");
    c.WritePng(file);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also guards the substr below, where a size under 8 would wrap around.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // A PNG ends with an IEND chunk of 4 length bytes, 4 type bytes and 4 checksum bytes, so the
    // name starts 8 bytes from the end. Finding it there shows the file was written to its end.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND");
    std::filesystem::remove(file);
    EXPECT_THROW(c.WritePng("/nonexistent-folder/x.png"), std::runtime_error);
    EXPECT_THROW(af::plot::Face::Load("/nonexistent-fonts/DejaVuSans.ttf"), std::runtime_error);
    // The taller bar is taller: more of its colour in the plot.
    int left = 0, right = 0;
    for (int y = 0; y < c.Height(); ++y) {
        // Each column is meant to cut through one bar, x 130 the first and x 290 the second.
        const auto* l = &c.Pixels()[(static_cast<size_t>(y) * c.Width() + 130) * 4];
        const auto* r = &c.Pixels()[(static_cast<size_t>(y) * c.Width() + 290) * 4];
        // A high third byte with a low first one picks out the bluish bar colour and passes over
        // white, grey and black.
        left += l[2] > 150 && l[0] < 100;
        right += r[2] > 150 && r[0] < 100;
    }
    // 0.6 is twice 0.3, so the right column should hold about twice as much; one and a half times
    // leaves room for outlines and marks.
    EXPECT_GT(right, left * 3 / 2);
}
