/*
 * Renders an object's meshes into a small RGBA picture with a software rasteriser. Collect turns
 * them into flat-coloured triangles in the root's frame, and DrawSideView fits these to an
 * enlarged sample grid, resolves visibility with a depth buffer, averages samples into pixels and
 * adds the rim. The order matters: fitting needs the bounds of all triangles, and the rim needs
 * the finished coverage of neighbouring pixels.
 */
#include "platform/visual/SideView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/visual/MeshVisual.h"

namespace af {
namespace {

// Collect fills u and v in model units and DrawSideView rescales them in place to sample units;
// depth keeps model units, since it is only compared.
struct Corner {
    float u, v, depth;  // u right (the model's forward), v down, depth from the viewer
};
struct Triangle {
    std::array<Corner, 3> corners;
    float r, g, b;
};

// Every triangle of the meshes under `root`, in its own frame, seen from its left: the viewer
// stands at -X looking along +X, so forward (+Z) is to the right and nearer means smaller x.
std::vector<Triangle> Collect(const Object& root, const SideViewStyle& style) {
    std::vector<Triangle> out;
    const Vec3 toLight = Vec3{-0.45f, 0.8f, 0.35f}.Normalized();
    for (const MeshVisual* mesh : root.GetComponentsInChildren<MeshVisual>()) {
        if (!mesh->IsEnabled() || !mesh->Mesh() || mesh->Kind() == MeshKind::Heightfield) continue;
        const Object& part = mesh->GetObject();
        const Vec3 scale = mesh->ShapeScale();
        const auto& vertices = mesh->Mesh()->vertices;
        // Vertices are read as a plain list, three to a triangle; one or two left over at the end
        // are ignored.
        for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
            Triangle t{};
            Vec3 n = vertices[i].normal;
            // Normals divide by the scale where positions multiply, or they would tilt off a
            // stretched surface. Their length is restored after the transforms.
            n = Vec3{n.x / scale.x, n.y / scale.y, n.z / scale.z};
            n = root.InverseTransformDirection(part.TransformDirection(n)).Normalized();
            // Faces turned away from the light keep 0.45 and one squarely facing it gets 1, so no
            // side goes black from shading alone.
            const float light = 0.45f + 0.55f * std::max(0.0f, Dot(n, toLight));
            // The first corner's normal and colour stand for the whole triangle.
            const Rgba& c = vertices[i].color;
            t.r = c.r * mesh->color.r * light * style.brightness;
            t.g = c.g * mesh->color.g * light * style.brightness;
            t.b = c.b * mesh->color.b * light * style.brightness;
            for (int k = 0; k < 3; ++k) {
                const Vec3 local = vertices[i + static_cast<size_t>(k)].position;
                // Going through the world and back into the root's frame makes the picture
                // independent of where the root stands or faces.
                const Vec3 p = root.InverseTransformPoint(part.TransformPoint({local.x * scale.x, local.y * scale.y, local.z * scale.z}));
                t.corners[static_cast<size_t>(k)] = {p.z, -p.y, p.x};
            }
            out.push_back(t);
        }
    }
    return out;
}

// Twice the signed area of the triangle a, b, (u, v); the sign tells which side of the line a-b
// the point is on. For (0,0), (4,0) and (0,3) it is 12.
float Edge(const Corner& a, const Corner& b, float u, float v) { return (b.u - a.u) * (v - a.v) - (b.v - a.v) * (u - a.u); }

} // namespace

std::vector<std::uint8_t> DrawSideView(const Object& root, int width, int height, const SideViewStyle& style) {
    if (width < 1 || height < 1 || width > 1024 || height > 1024) return {};
    std::vector<Triangle> triangles = Collect(root, style);
    if (triangles.empty()) return {};
    float minU = std::numeric_limits<float>::max(), maxU = -minU, minV = minU, maxV = -minU;
    for (const Triangle& t : triangles)
        for (const Corner& c : t.corners) {
            minU = std::min(minU, c.u), maxU = std::max(maxU, c.u);
            minV = std::min(minV, c.v), maxV = std::max(maxV, c.v);
        }
    // At most 8 * 1024 = 8192 samples a side, which bounds the buffers and keeps the sizes within
    // int.
    const int s = std::clamp(style.supersample, 1, 8);
    const int w = width * s, h = height * s;
    // Fitted whole with a pixel to spare, centred, keeping the model's proportions.
    const float room = static_cast<float>(s);
    // The tighter direction decides. A 64 x 32 picture with 3 samples gives 192 x 96, or 186 x 90
    // inside the margins; a 6 x 3 model then gets min(31, 30) = 30. The 1e-3 floor avoids dividing
    // by zero for a model with no extent.
    const float scale = std::min((static_cast<float>(w) - 2 * room) / std::max(maxU - minU, 1e-3f),
                                 (static_cast<float>(h) - 2 * room) / std::max(maxV - minV, 1e-3f));
    const float offsetU = (static_cast<float>(w) - (maxU - minU) * scale) / 2 - minU * scale;
    const float offsetV = (static_cast<float>(h) - (maxV - minV) * scale) / 2 - minV * scale;
    for (Triangle& t : triangles)
        for (Corner& c : t.corners) c.u = c.u * scale + offsetU, c.v = c.v * scale + offsetV;

    // The maximum float also marks a sample no triangle has covered, which the averaging below
    // tests for.
    std::vector<float> depth(static_cast<size_t>(w) * h, std::numeric_limits<float>::max());
    std::vector<std::array<float, 3>> colour(static_cast<size_t>(w) * h, {0, 0, 0});
    for (const Triangle& t : triangles) {
        const Corner &a = t.corners[0], &b = t.corners[1], &c = t.corners[2];
        const float area = Edge(a, b, c.u, c.v);
        // Triangles seen edge-on have almost no area and would make the divisions below blow up.
        if (std::fabs(area) < 1e-8f) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.u, b.u, c.u}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.u, b.u, c.u}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.v, b.v, c.v}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.v, b.v, c.v}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float u = static_cast<float>(x) + 0.5f, v = static_cast<float>(y) + 0.5f;
                // Each weight is the share of the area opposite its corner. Dividing by the signed
                // area makes all three positive inside, whichever way the corners wind.
                const float wa = Edge(b, c, u, v) / area, wb = Edge(c, a, u, v) / area, wc = Edge(a, b, u, v) / area;
                if (wa < 0 || wb < 0 || wc < 0) continue;  // either winding: both faces count
                const float d = wa * a.depth + wb * b.depth + wc * c.depth;
                const size_t i = static_cast<size_t>(y) * w + x;
                // Smaller depth is nearer and wins; on a tie the triangle drawn first stays.
                if (d >= depth[i]) continue;
                depth[i] = d;
                colour[i] = {t.r, t.g, t.b};
            }
    }
    // Down to the picture: the covered samples' mean colour, their share as alpha; a rim of dark
    // where the shape's edge meets the outside.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    // Kept apart from the alpha bytes because the rim pass overwrites those; reading original
    // coverage stops a rim from growing out of another rim.
    std::vector<float> cover(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0;
            int n = 0;
            for (int sy = 0; sy < s; ++sy)
                for (int sx = 0; sx < s; ++sx) {
                    const size_t i = static_cast<size_t>(y * s + sy) * w + static_cast<size_t>(x * s + sx);
                    if (depth[i] == std::numeric_limits<float>::max()) continue;
                    r += colour[i][0], g += colour[i][1], b += colour[i][2];
                    ++n;
                }
            const size_t o = (static_cast<size_t>(y) * width + x) * 4;
            // With 3 samples a side, 5 covered of 9 give 0.556 and an alpha of 141.
            cover[o / 4] = static_cast<float>(n) / static_cast<float>(s * s);
            if (n == 0) continue;
            // Dividing by the covered samples, not all of them, keeps edge colours from darkening.
            // The clamp is needed because brightness can push a channel past 1.
            rgba[o + 0] = static_cast<std::uint8_t>(std::clamp(r / static_cast<float>(n), 0.0f, 1.0f) * 255);
            rgba[o + 1] = static_cast<std::uint8_t>(std::clamp(g / static_cast<float>(n), 0.0f, 1.0f) * 255);
            rgba[o + 2] = static_cast<std::uint8_t>(std::clamp(b / static_cast<float>(n), 0.0f, 1.0f) * 255);
            rgba[o + 3] = static_cast<std::uint8_t>(cover[o / 4] * 255);
        }
    if (style.outline > 0)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                // Pixels at least half covered belong to the shape and keep their colour.
                if (cover[i] >= 0.5f) continue;
                float near = 0;
                for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height) near = std::max(near, cover[static_cast<size_t>(ny) * width + nx]);
                }
                // Beside a fully covered pixel an outline of 0.75 gives alpha 191. Where the
                // pixel's own coverage is already as high, it is left alone, so the rim never
                // lowers alpha.
                const float rim = near * style.outline;
                if (rim <= cover[i]) continue;
                // Over what little of the shape is here, dark.
                rgba[i * 4 + 0] = rgba[i * 4 + 0] / 3;
                rgba[i * 4 + 1] = rgba[i * 4 + 1] / 3;
                rgba[i * 4 + 2] = rgba[i * 4 + 2] / 3;
                rgba[i * 4 + 3] = static_cast<std::uint8_t>(rim * 255);
            }
    return rgba;
}

} // namespace af
