/*
 * Paints the menu's icons and crew portraits from signed-distance shapes and registers them with
 * the renderer. The small shape functions return a distance, negative inside, and combine by min
 * and max; Canvas::Paint turns that distance into soft-edged coverage and blends a colour over
 * what is already there. An icon is one white layer, while a portrait is a stack of coloured
 * layers whose order decides what hides what. RegisterMenuSprites uses fixed keys for the icons
 * and takes the portraits' keys from the player's record.
 */
#include "game/app/window/MenuSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include "game/data/PlayerData.h"
#include "game/menu/MenuWidgets.h"
#include "platform/render/Renderer.h"

namespace app {
namespace {

constexpr float Pi = 3.14159265358979f;

// Coverage of a shape given as a signed distance (negative inside) in pixels, with a one-pixel
// soft edge; `colour` is painted where covered.
struct Canvas {
    // Starts fully transparent, so whatever no layer covers stays clear.
    explicit Canvas(int size) : size(size), rgba(static_cast<size_t>(size) * size * 4, 0) {}

    // f(x, y) with x, y in -1..1 (y down): distance in those units, negative inside.
    void Paint(const std::function<float(float, float)>& f, std::uint8_t r = 255, std::uint8_t g = 255,
               std::uint8_t b = 255) {
        // The width of one pixel in shape units: 2 / 96 = 0.0208 for a 96-pixel icon.
        const float px = 2.0f / static_cast<float>(size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * px - 1, v = (static_cast<float>(y) + 0.5f) * px - 1;
                // A pixel centre on the outline gets 0.5, half a pixel inside gets 1 and half a
                // pixel outside gets 0. A function that stretches distances still has its outline
                // at zero, but its soft edge gets wider or narrower.
                const float a = std::clamp(0.5f - f(u, v) / px, 0.0f, 1.0f);
                if (a <= 0) continue;
                std::uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
                // Over what is there, straight alpha.
                const float under = p[3] / 255.0f, out = a + under * (1 - a);
                const auto mix = [&](std::uint8_t top, std::uint8_t bottom) {
                    // Dividing by the resulting alpha keeps the colour unmultiplied. Half-covering
                    // an opaque 100 with 200 gives 150; over an empty pixel the result is 200
                    // itself, not a darkened 100.
                    return static_cast<std::uint8_t>((top * a + bottom * under * (1 - a)) / std::max(out, 1e-6f));
                };
                p[0] = mix(r, p[0]);
                p[1] = mix(g, p[1]);
                p[2] = mix(b, p[2]);
                p[3] = static_cast<std::uint8_t>(out * 255);
            }
    }
    int size;
    std::vector<std::uint8_t> rgba;
};

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// Outside, the first term is the distance to the nearest side or corner; inside, it is zero and
// the second gives the negative distance to the nearest side. With half sizes 0.5 and 0.3, an
// offset of (0.8, 0.7) gives hypot(0.3, 0.4) = 0.5, and the centre gives -0.3.
float Box(float x, float y, float cx, float cy, float hw, float hh) {
    const float dx = std::fabs(x - cx) - hw, dy = std::fabs(y - cy) - hh;
    return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}
float Union(float a, float b) { return std::min(a, b); }
// Takes b away from a: a point inside both, say -0.2 and -0.1, becomes 0.1 and so lies outside.
float Cut(float a, float b) { return std::max(a, -b); }
// Distance to a segment, minus a half width: a stroke.
float Stroke(float x, float y, float ax, float ay, float bx, float by, float half) {
    const float vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
    // Held to the segment, so strokes have round ends. The two ends must differ, or the division
    // is by zero.
    const float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - vx * t, wy - vy * t) - half;
}

// A convex polygon: the largest of the distances to its edges' lines, outward positive.
float Convex(float x, float y, std::initializer_list<std::pair<float, float>> corners) {
    std::vector<std::pair<float, float>> p(corners);
    // The corners' average lies inside a convex shape, so it tells which way is out for each edge.
    // The corners may therefore run clockwise or not, but must follow the outline, with no two
    // neighbours equal.
    float cx = 0, cy = 0;
    for (const auto& [px, py] : p) cx += px, cy += py;
    cx /= static_cast<float>(p.size());
    cy /= static_cast<float>(p.size());
    float d = -1e9f;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto [ax, ay] = p[i];
        const auto [bx, by] = p[(i + 1) % p.size()];
        float nx = by - ay, ny = ax - bx;
        const float len = std::hypot(nx, ny);
        nx /= len, ny /= len;
        if ((cx - ax) * nx + (cy - ay) * ny > 0) nx = -nx, ny = -ny;  // point the normal outwards
        d = std::max(d, (x - ax) * nx + (y - ay) * ny);
    }
    return d;
}

float Shield(float x, float y) {
    // Adding 0.02 draws the outline in by that much, about one pixel at size 96.
    return Convex(x, y, {{-0.64f, -0.74f}, {0.64f, -0.74f}, {0.64f, 0.08f}, {0, 0.9f}, {-0.64f, 0.08f}}) + 0.02f;
}

float Chevrons(float x, float y) {
    float d = 1e9f;
    // Each pass draws two strokes meeting at a tip 0.42 to the right, so the tips are at x = 0 and
    // x = 0.6.
    for (float at : {-0.42f, 0.18f}) {
        d = Union(d, Stroke(x, y, at, -0.6f, at + 0.42f, 0, 0.11f));
        d = Union(d, Stroke(x, y, at + 0.42f, 0, at, 0.6f, 0.11f));
    }
    return d;
}

float Burst(float x, float y) {
    const float angle = std::atan2(y, x), r = std::hypot(x, y);
    // |cos(4 * angle)| peaks every 45 degrees, giving eight spikes of radius 0.85 with valleys at
    // 0.55; the cube makes them narrow. The result is no true distance, but it is zero on the
    // outline.
    const float spikes = 0.55f + 0.3f * std::pow(std::fabs(std::cos(angle * 4)), 3.0f);
    return r - spikes;
}

float TurningArrow(float x, float y) {
    const float angle = std::atan2(y, x);  // y down: the upper right quarter is -pi/2..0
    float ring = std::fabs(std::hypot(x, y) - 0.55f) - 0.12f;
    // Raising the distance to at least 0.3 puts the whole quarter outside, which opens the gap in
    // the ring.
    if (angle > -Pi / 2 && angle < 0) ring = std::max(ring, 0.3f);
    // The head at the ring's end on the right, pointing up into the gap.
    return Union(ring, Convex(x, y, {{0.22f, 0.02f}, {0.88f, 0.02f}, {0.55f, -0.42f}}));
}

float Radar(float x, float y) {
    float d = Circle(x, y, 0, 0.55f, 0.13f);
    for (float r : {0.45f, 0.8f}) {
        // The angle is measured from straight up at the dot (0, 0.55), so the fan reaches 0.75
        // radians, about 43 degrees, to each side.
        const float arc = std::fabs(std::hypot(x, y - 0.55f) - r) - 0.07f;
        // Only the upper fan.
        const float fan = std::fabs(std::atan2(x, 0.55f - y)) - 0.75f;
        // The fan is in radians; halving it brings it roughly to a distance at these radii, so the
        // arcs' ends are softened much like their sides.
        d = Union(d, std::max(arc, fan * 0.5f));
    }
    return d;
}

float Coin(float x, float y) {
    const float disc = Circle(x, y, 0, 0, 0.9f);
    // Cuts a transparent groove from radius 0.56 to 0.68, leaving a rim around a solid middle.
    return Cut(disc, std::fabs(std::hypot(x, y) - 0.62f) - 0.06f);
}

} // namespace

// A key with no branch gives a fully transparent picture of the asked size.
SquarePicture IconPicture(const std::string& key, int size) {
    Canvas c(size);
    if (key == menu::widgets::CoinSprite) c.Paint(Coin);
    else if (key == "menu/bonus-armor") c.Paint(Shield);
    else if (key == "menu/bonus-speed") c.Paint(Chevrons);
    else if (key == "menu/bonus-damage") c.Paint(Burst);
    else if (key == "menu/bonus-reload") c.Paint(TurningArrow);
    else if (key == "menu/bonus-radar") c.Paint(Radar);
    return {size, std::move(c.rgba)};
}

// Layers go from back to front: plate, shoulders, head, headgear. The plate's index is clamped to
// 0..3, while the switch gives headphones to 3 and to values outside that range.
SquarePicture CrewPortrait(int index, int size) {
    Canvas c(size);
    // A round plate in the position's colour, the tanker's shoulders and head, and his headgear.
    static constexpr std::uint8_t Plates[4][3] = {{78, 92, 58}, {70, 84, 96}, {96, 78, 58}, {88, 64, 64}};
    const auto& plate = Plates[std::clamp(index, 0, 3)];
    c.Paint([](float x, float y) { return Circle(x, y, 0, 0, 0.96f); }, plate[0], plate[1], plate[2]);
    // The larger of two distances is their overlap, which keeps the shoulders from spilling past
    // the plate's round edge.
    const auto inside = [](float d, float x, float y) { return std::max(d, Circle(x, y, 0, 0, 0.96f)); };
    // Scaling y by 1.4 flattens the circle into an ellipse whose top is at (1.45 - 0.85) / 1.4 =
    // 0.43, below the chin at 0.28.
    c.Paint([&](float x, float y) { return inside(Circle(x, y * 1.4f, 0, 1.45f, 0.85f), x, y); }, 58, 66, 44);
    c.Paint([](float x, float y) { return Circle(x, y, 0, -0.08f, 0.36f); }, 222, 190, 160);
    switch (index) {
    case 0:  // a peaked cap
        // The second box is the peak, moved 0.12 to the right so the cap seems to face that way.
        c.Paint([](float x, float y) { return Union(Box(x, y, 0, -0.44f, 0.42f, 0.12f), Box(x, y, 0.12f, -0.3f, 0.42f, 0.05f)); },
                52, 58, 40);
        break;
    case 1:  // a padded helmet
        // The box removes the circle below y = -0.18, so the dome stays and the face shows.
        c.Paint([](float x, float y) { return Cut(Circle(x, y, 0, -0.14f, 0.44f), Box(x, y, 0, 0.12f, 0.5f, 0.3f)); },
                40, 40, 36);
        break;
    case 2:  // a beret
        c.Paint([](float x, float y) { return Circle(x * 0.8f, y * 1.6f, -0.06f, -0.72f, 0.34f); }, 120, 40, 40);
        break;
    default:  // headphones
        c.Paint([](float x, float y) {
            // fabs turns the disc into a band from radius 0.39 to 0.49 around the head; the two
            // small circles are the ear cups.
            return Union(std::fabs(Circle(x, y, 0, -0.1f, 0.44f)) - 0.05f,
                         Union(Circle(x, y, -0.4f, -0.04f, 0.12f), Circle(x, y, 0.4f, -0.04f, 0.12f)));
        }, 36, 36, 36);
        break;
    }
    return {size, std::move(c.rgba)};
}

void RegisterMenuSprites(af::Renderer& renderer, const PlayerData& record) {
    constexpr int IconSize = 96;
    // Each key here needs its branch in IconPicture, or a blank picture is registered under it.
    for (const char* key : {menu::widgets::CoinSprite, "menu/bonus-armor", "menu/bonus-speed", "menu/bonus-damage",
                            "menu/bonus-reload", "menu/bonus-radar"}) {
        SquarePicture icon = IconPicture(key, IconSize);
        renderer.RegisterSprite(key, icon.size, icon.size, icon.rgba);
    }
    for (const TankCrew::TankCrewMember& member : record.tankCrew.tankCrewMembers) {
        if (member.avatar.empty()) continue;
        // The member type's numeric value picks the plate and headgear, so reordering that enum
        // would change the portraits.
        SquarePicture portrait = CrewPortrait(static_cast<int>(member.tankMemberType), 192);
        renderer.RegisterSprite(member.avatar, portrait.size, portrait.size, portrait.rgba);
    }
}

} // namespace app
