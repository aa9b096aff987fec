#pragma once
// The pictures the windowed game draws its interface with: the touch sticks' ring and knob, the
// HUD's reload ring and fire button, and the aim's marks (an arrow for the pointers and the
// minimap, the hit mark's cross, the sight's round window, the target's corner brackets). White
// on transparent, so a widget's colour tints them. Drawn once into the renderer's sprite table
// when the window opens; without them those widgets are plain squares.
#include <cstdint>
#include <vector>

namespace af {
class Renderer;
}

namespace app {

inline constexpr const char* HudRingSprite = "play/hud-ring";
inline constexpr const char* HudDiscSprite = "play/hud-disc";
inline constexpr const char* HudArrowSprite = "play/hud-arrow";      // points up
inline constexpr const char* HudCrossSprite = "play/hud-cross";      // an X
inline constexpr const char* HudSightSprite = "play/hud-sight";      // opaque around a round window
inline constexpr const char* HudBracketSprite = "play/hud-brackets"; // four corners of a square
inline constexpr const char* HudVignetteSprite = "play/hud-vignette"; // clear middle, soft dark edges

void RegisterHudSprites(af::Renderer& renderer);

// The pixels of one of the pictures above (RGBA, rows from the top), `size` pixels square.
std::vector<std::uint8_t> HudSpritePixels(const char* key, int size);

} // namespace app
