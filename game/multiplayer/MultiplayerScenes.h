#pragma once
// The scenes of an online battle. The waiting scene ("MultiplayerLobby"): the connector, the
// matchmaker (a networked scene object) and the waiting screen with its countdown, team labels,
// relay line, Back button and loading overlay — what the menu's multiplayer screen holds, in a
// scene of its own for the headless match and for `play --mode multiplayer` until the menu
// shows it. And the dressing of a battle scene for a room: the round controller (a networked
// scene object) with its clock, menu button, spectator button and result panels, and the
// spawner's network half. Installed once per run by whoever adds the multiplayer service.
#include <string>

#include "game/multiplayer/MultiplayerService.h"

namespace af {
class Engine;
class Object;
}
class MultiplayerScreen;
class Matchmaker;
class MultiplayerConnector;

inline constexpr const char* MultiplayerLobbyScene = "MultiplayerLobby";

// Registers the waiting scene and dresses every battle scene built while in a room; resumes
// the service's message processing after each scene load (the "ToGame" load pauses it).
void InstallMultiplayer(af::Engine& engine);

// The run's multiplayer service, made (and the online scenes installed) when it has none. The
// relay comes from `settings`, else `relayOption` (--relay), ARMORFALL_RELAY or the data folder's
// network-settings.json; none: hosted here. A setting that does not parse is kept as the
// service's problem, shown on the waiting screen.
MultiplayerService& EnsureMultiplayerService(af::Engine& engine, MultiplayerSettings settings = {},
                                             const std::string& relayOption = {});

struct LobbyObjects {
    MultiplayerConnector* connector = nullptr;
    Matchmaker* matchmaker = nullptr;
    MultiplayerScreen* screen = nullptr;
    af::Object* loading = nullptr;
};
// The waiting screen's objects, and the connector and matchmaker wired to it. Without a parent
// they stand on a canvas of their own, shown at once, and the connector connects; with one (the
// menu's canvas) the screen covers it, starts hidden, and holds the connector and the
// matchmaker: showing the screen connects, hiding it (not a scene change) leaves.
LobbyObjects BuildLobby(af::Engine& engine, af::Object* parent = nullptr);

// Adds the round controller and the network spawn to the battle scene just built, when the
// run is in a room and the record's mode is multiplayer. True when it did.
bool DressBattleForRoom(af::Engine& engine);
