#pragma once
// The game's one palette: the colours of the menu's screens, the battle HUD, its popups and the
// reward panels. Screens name a colour here instead of writing its figures, so a surface that
// means the same thing looks the same everywhere.
#include "platform/ui/UiTypes.h"

namespace canvas {

// Surfaces, from the back forward.
inline constexpr af::UiColor ScreenBackColor{0.07f, 0.09f, 0.07f, 1};   // behind a menu screen
inline constexpr af::UiColor PanelColor{0.12f, 0.145f, 0.11f, 1};       // a menu screen's panels
inline constexpr af::UiColor CardColor{0.19f, 0.225f, 0.16f, 1};        // a tile or card on a panel
inline constexpr af::UiColor PopupColor{0.10f, 0.13f, 0.09f, 0.97f};    // a popup's or reward panel's window
inline constexpr af::UiColor HudBackColor{0.05f, 0.06f, 0.05f, 0.55f};  // under a HUD figure over the battle
// The backdrop under a popup over the battle, and under a modal panel over the menu (darker:
// the menu beneath is busier than the battle's picture).
inline constexpr af::UiColor ShadeColor{0, 0, 0, 0.6f};
inline constexpr af::UiColor ModalShadeColor{0.02f, 0.03f, 0.02f, 0.72f};

// Buttons.
inline constexpr af::UiColor ButtonColor{0.32f, 0.38f, 0.24f, 0.95f};
inline constexpr af::UiColor BuyColor{0.60f, 0.45f, 0.10f, 0.95f};     // spends gold or earns it (x2 reward)
inline constexpr af::UiColor BattleColor{0.62f, 0.18f, 0.12f, 0.97f};  // "to battle"
inline constexpr af::UiColor FireColor{0.55f, 0.16f, 0.12f, 0.95f};    // the HUD's fire button
inline constexpr af::UiColor RepairColor{0.22f, 0.40f, 0.24f, 0.95f};  // the HUD's repair button
inline constexpr af::UiColor CloseColor{0.45f, 0.15f, 0.12f, 1};       // a reward panel's close, the debug controls

// Text and figures.
inline constexpr af::UiColor AccentColor{0.93f, 0.74f, 0.22f, 1};    // titles, gold, the player's own
inline constexpr af::UiColor WarmTextColor{0.95f, 0.94f, 0.88f, 1};  // the reward panels' text
inline constexpr af::UiColor DimTextColor{0.74f, 0.76f, 0.68f, 1};   // captions beside figures

// Characteristic bars.
inline constexpr af::UiColor BarBackColor{0.03f, 0.035f, 0.03f, 0.9f};
inline constexpr af::UiColor BarColor{0.36f, 0.74f, 0.30f, 1};

} // namespace canvas
