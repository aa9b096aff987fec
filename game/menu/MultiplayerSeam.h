#pragma once
// The preparation screen's multiplayer part: what it shows instead of the battle button when the
// player chose multiplayer: the online game's waiting room (game/multiplayer's BuildLobby) over
// the menu's canvas, with the connection line, the team counts, the shared countdown, the relay
// line and Back. Showing it connects to the relay; hiding it leaves.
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
