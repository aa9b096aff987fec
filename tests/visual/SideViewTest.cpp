// A model's picture from its side, drawn on the CPU: the shape where the model is, its colour
// lit, transparent around it, fitted whole, and nothing for nothing.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/SideView.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // The box round the pixels more than half covered.
    void Bounds(int& x0, int& y0, int& x1, int& y1) const {
        x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y)[3] > 200 && (At(x, y)[0] > 60 || At(x, y)[1] > 60)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
    }
};

TEST(SideView, DrawsTheModelFromItsLeftFittedWholeForwardToTheRight) {
    af::Engine engine;
    af::Object* tank = engine.CreateObject("Tank");
    // A hull 6 m long and 2 m high, and a gun sticking out 3 m in front at the top: the view
    // from the left shows it to the right.
    auto* hull = engine.CreateObject("Hull", tank)->AddComponent<af::MeshVisual>();
    hull->SetBox({3, 2, 6});
    hull->color = af::Rgba{0.2f, 0.6f, 0.2f};
    af::Object* gun = engine.CreateObject("Gun", tank);
    gun->localPosition = {0, 0.75f, 4.5f};
    gun->AddComponent<af::MeshVisual>()->SetBox({0.3f, 0.3f, 3});
    tank->localRotation = af::Quat::Euler(0, 70, 0);  // the picture does not care which way it faces

    Picture p{af::DrawSideView(*tank, 90, 40), 90, 40};
    ASSERT_EQ(p.rgba.size(), 90u * 40 * 4);
    int x0, y0, x1, y1;
    p.Bounds(x0, y0, x1, y1);
    // 9 m by 2 m fitted into 88 x 38 pixels: 88 wide, about 20 high, centred.
    EXPECT_LE(x0, 2);
    EXPECT_GE(x1, 87);
    EXPECT_NEAR(y1 - y0 + 1, 19.5f, 2.5f);
    EXPECT_NEAR((y0 + y1) / 2.0f, 19.5f, 1.5f);
    // The gun on the right at the top: there is something at the right end only near the top.
    EXPECT_GT(p.At(85, y0 + 2)[3], 200);
    EXPECT_LT(p.At(85, y1 - 1)[3], 60);
    // The hull's green, brightened and lit, not black; around it nothing but a thin dark rim.
    EXPECT_GT(p.At(20, 20)[1], p.At(20, 20)[0] + 40);
    EXPECT_EQ(p.At(0, 0)[3], 0);
    EXPECT_EQ(p.At(45, 1)[3], 0) << "above the shape, two pixels off";

    af::Object* empty = engine.CreateObject("Nothing");
    EXPECT_TRUE(af::DrawSideView(*empty, 90, 40).empty());
    EXPECT_TRUE(af::DrawSideView(*tank, 0, 40).empty());
    EXPECT_TRUE(af::DrawSideView(*tank, 90, 5000).empty());
}

} // namespace
