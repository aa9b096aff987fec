/*
 * Builds the labels, buttons and modal panels of the reward screens and draws their pictures in
 * code. Labels and button captions both pass through Fitted, which gives them the shared look. The
 * three Put functions describe a shape as a colour for a point in the unit square, v growing
 * downwards; Raster samples that function into RGBA bytes, and the result goes into the picture
 * store under a fixed name. The star and the pointer are polygons tested with InPolygon, while the
 * wheel is worked out from angle and distance.
 */
#include "game/rewards/RewardWidgets.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace Vex::Utils {
namespace {

constexpr float Pi = 3.14159265358979f;

// Pixels of a `size` square from a coverage function sampled 4x4 per pixel (smooth edges).
template <typename Colour>
std::vector<std::uint8_t> Raster(int size, Colour colour) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the middles of a 4x4 grid inside the pixel: for x = 0 they
                    // fall at 0.125, 0.375, 0.625 and 0.875 of its width.
                    const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) / static_cast<float>(size);
                    const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) / static_cast<float>(size);
                    af::UiColor c = colour(u, v);
                    // Colours are weighted by alpha, so clear samples do not darken an edge. With
                    // 8 opaque white and 8 clear samples, r / a is 8 / 8, which stays white, and
                    // the cover of 8 / 16 gives alpha 127.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            // Straight (not premultiplied) alpha, as the painter's pictures are.
            std::uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            const float cover = a / 16;
            // A pixel with no cover keeps its zero bytes; this also avoids dividing by a zero
            // alpha sum.
            if (cover > 0) {
                p[0] = static_cast<std::uint8_t>(std::clamp(r / a, 0.0f, 1.0f) * 255);
                p[1] = static_cast<std::uint8_t>(std::clamp(g / a, 0.0f, 1.0f) * 255);
                p[2] = static_cast<std::uint8_t>(std::clamp(b / a, 0.0f, 1.0f) * 255);
            }
            p[3] = static_cast<std::uint8_t>(std::clamp(cover, 0.0f, 1.0f) * 255);
        }
    return rgba;
}

// Even-odd test: counts the edges that a ray towards greater x crosses, and an odd count means
// inside. A horizontal edge fails the first condition, so the division never meets a zero height.
// For the pointer's triangle and the point (0.5, 0.5), the slanted sides lie at x = 0.7 and 0.3;
// only the first is to the right, so the point is inside.
bool InPolygon(const std::vector<af::UiVec2>& poly, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > y) != (poly[j].y > y) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    return inside;
}

} // namespace

namespace {

// The panels' look on a label.
af::Label* Fitted(af::Label* label, float fontSize) {
    label->color = canvas::WarmTextColor;
    label->markup = false;
    label->bestFit = true;
    // Half the size, but never below 10: a 30 label may shrink to 15, a 16 label only to 10.
    label->minFontSize = std::max(10.0f, fontSize * 0.5f);
    return label;
}

} // namespace

af::Label* AddLabel(af::Object* o, const std::string& text, float fontSize, af::UiAlign align, af::UiColor color) {
    af::Label* label = Fitted(canvas::Text(o, text, fontSize, align), fontSize);
    // Set after Fitted, which has just put the warm text colour on the label.
    label->color = color;
    return label;
}

af::ButtonWidget* AddButton(af::Engine& engine, af::Object* parent, const std::string& operation,
                            const std::string& caption, af::UiVec2 anchor, af::UiVec2 offset, af::UiVec2 size,
                            std::function<void()> run, af::UiColor color) {
    af::Object* o = canvas::Centred(engine, parent, operation, anchor, offset, size);
    af::ButtonWidget* button = canvas::MakeButton(o, color);
    // The caption follows the button's height up to a limit: a height of 50 gives 21, and 80 would
    // give 33.6 but is held at 30.
    const float fontSize = std::min(30.0f, size.y * 0.42f);
    Fitted(canvas::Caption(engine, o, caption, fontSize, canvas::CaptionMargin), fontSize);
    // An empty function is not bound, since calling one on a click would throw.
    if (run) button->onClick.Add(std::move(run));
    return button;
}

af::ImageView* AddBackdrop(af::Object* o) {
    af::EnsureWidgetRect(*o).SetStretch();
    auto* image = canvas::Image(o, canvas::ModalShadeColor);
    image->blocksPointer = true;
    return image;
}

af::Object* AddModalPanel(af::Engine& engine, af::Object* parent, const std::string& name, int sortOrder) {
    af::Object* panel = engine.CreateObject(name, parent);
    auto* canvas = panel->AddComponent<af::UiRoot>();
    canvas->SetMatch(1);
    canvas->sortOrder = sortOrder;
    AddBackdrop(panel);
    return panel;
}

void PutStarPicture(af::Engine& engine) {
    auto* store = engine.Service<af::PictureStore>();
    // The star is the same on every call, so it is drawn only if the store does not hold it yet.
    if (!store || store->Find(StarPicture)) return;
    std::vector<af::UiVec2> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between the outer and the inner radius, starting
        // with a tip at the top, (0.5, 0.05). The centre lies a little below the middle, at 0.53,
        // because the lowest tips reach down only to about 0.92.
        const float r = i % 2 == 0 ? 0.48f : 0.2f;
        const float a = static_cast<float>(i) * Pi / 5;
        star.push_back({0.5f + r * std::sin(a), 0.53f - r * std::cos(a)});
    }
    store->Put(StarPicture, 128, 128, Raster(128, [&](float u, float v) {
                   return InPolygon(star, u, v) ? af::UiColor::White() : af::UiColor{1, 1, 1, 0};
               }));
}

void PutPointerPicture(af::Engine& engine) {
    auto* store = engine.Service<af::PictureStore>();
    if (!store || store->Find(PointerPicture)) return;
    const std::vector<af::UiVec2> tip{{0.1f, 0.05f}, {0.9f, 0.05f}, {0.5f, 0.95f}};
    store->Put(PointerPicture, 64, 64, Raster(64, [&](float u, float v) {
                   return InPolygon(tip, u, v) ? af::UiColor::White() : af::UiColor{1, 1, 1, 0};
               }));
}

void PutWheelPicture(af::Engine& engine, const std::vector<int>& counts, float anglePerItem) {
    auto* store = engine.Service<af::PictureStore>();
    // There is no look-up for an earlier picture here, as the drawing depends on the counts and
    // the angle passed in.
    if (!store || counts.empty() || anglePerItem <= 0) return;
    const af::UiColor palette[] = {{0.72f, 0.16f, 0.12f, 1}, {0.93f, 0.86f, 0.66f, 1}, {0.24f, 0.42f, 0.20f, 1},
                                   canvas::AccentColor};
    const af::UiColor losing{0.16f, 0.16f, 0.17f, 1};
    const int n = static_cast<int>(counts.size());
    store->Put(WheelPicture, 512, 512, Raster(512, [&](float u, float v) -> af::UiColor {
                   const float dx = u - 0.5f, dy = v - 0.5f;
                   const float d = std::sqrt(dx * dx + dy * dy);
                   if (d > 0.5f) return {0, 0, 0, 0};
                   if (d > 0.465f) return {0.55f, 0.40f, 0.12f, 1};  // rim
                   if (d < 0.06f) return {0.55f, 0.40f, 0.12f, 1};   // hub
                   // With the arguments in this order the angle is 0 at the top and grows
                   // clockwise. The left half comes out negative, so a point straight to the left
                   // goes from -90 to 270.
                   float clockwise = std::atan2(dx, -dy) * 180 / Pi;
                   if (clockwise < 0) clockwise += 360;
                   // The half-sector shift centres sector 0 on the top, and the remainder brings
                   // its left half back to 0. With 8 sectors of 45 degrees, 350 gives 372.5 / 45,
                   // so 8, which becomes 0.
                   const int sector = std::min(static_cast<int>((clockwise + anglePerItem / 2) / anglePerItem) % n, n - 1);
                   // A thin line between sectors.
                   const float edge = std::fmod(clockwise + anglePerItem / 2, anglePerItem);
                   // The line takes 0.6 degrees on each side of a border and stops just short of
                   // the hub.
                   if ((edge < 0.6f || edge > anglePerItem - 0.6f) && d > 0.07f) return {0.55f, 0.40f, 0.12f, 1};
                   return counts[static_cast<size_t>(sector)] == 0 ? losing : palette[sector % 4];
               }));
}

} // namespace Vex::Utils
