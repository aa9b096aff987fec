#pragma once
// The round pictures the windowed game draws: the touch sticks' ring and knob, the HUD's reload
// ring and fire button. Drawn once into the renderer's sprite table when the window opens;
// without them those widgets are plain squares.
namespace af {
class Renderer;
}

namespace app {

inline constexpr const char* HudRingSprite = "play/hud-ring";
inline constexpr const char* HudDiscSprite = "play/hud-disc";

void RegisterHudSprites(af::Renderer& renderer);

} // namespace app
