#pragma once
// A small picture of a model from its left side, drawn on the CPU from the meshes under an
// object: flat-shaded by a light from above and in front, supersampled for smooth edges, with a
// dark outline so it reads on any background. The HUD's tank pictures in the team columns come
// from here, drawn once per tank type from the first of its kind in the battle and handed to the
// picture store; nothing of the GPU is needed, so a test can look at the pixels headless.
#include <cstdint>
#include <vector>

namespace af {

class Object;

struct SideViewStyle {
    int supersample = 3;      // samples per pixel along each side
    float brightness = 1.5f;  // the model's colours times this (dark paint still reads as a shape)
    float outline = 0.75f;    // alpha of the one-pixel dark rim round the shape (0: none)
};

// `width` x `height` RGBA pixels, rows from the top, transparent where the model is not. The
// model's forward (+Z) points right, its up up; it is fitted into the picture whole, keeping its
// proportions, with a pixel to spare on every side. Heightfields and hidden meshes are left out.
// Empty for a size outside 1..1024 or an object with no mesh.
std::vector<std::uint8_t> DrawSideView(const Object& root, int width, int height, const SideViewStyle& style = {});

} // namespace af
