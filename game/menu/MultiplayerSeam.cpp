#include "game/menu/MultiplayerSeam.h"

#include "game/multiplayer/MultiplayerScenes.h"
#include "game/multiplayer/MultiplayerScreen.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"

MultiplayerScreenParts BuildMultiplayerScreen(af::Engine& engine, af::Object* parent) {
    EnsureMultiplayerService(engine);
    // The waiting room covers the menu's canvas: its labels, countdown, relay line and Back need
    // more room than the preparation screen's battle slot.
    af::Object* canvas = parent;
    if (parent)
        if (af::UiRoot* root = parent->GetComponentInParent<af::UiRoot>()) canvas = &root->GetObject();
    const LobbyObjects lobby = BuildLobby(engine, canvas);
    MultiplayerScreenParts parts;
    parts.screen = &lobby.screen->GetObject();
    parts.prepareTimer = lobby.screen->prepareTimer;
    return parts;
}
