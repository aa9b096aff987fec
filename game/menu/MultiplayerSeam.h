#pragma once
// The preparation screen's multiplayer part: what it shows instead of the battle button when the
// player chose multiplayer. The online game replaces BuildMultiplayerScreen with its waiting
// room (the multiplayer screen and its countdown); until it lands the screen says that online
// battles are not available yet, and the countdown's place holds that line.
namespace af {
class Engine;
class Label;
class Object;
}

struct MultiplayerScreenParts {
    af::Object* screen = nullptr;       // shown by the preparation screen in multiplayer mode
    af::Label* prepareTimer = nullptr;  // shown exactly in multiplayer mode
};

// Builds the part inside `parent` (hidden); the one function the multiplayer code replaces.
MultiplayerScreenParts BuildMultiplayerScreen(af::Engine& engine, af::Object* parent);
