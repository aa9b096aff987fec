/*
 * Finds the joined room by asking the engine for its session service.
 */
#include "game/combat/NetworkView.h"

#include "platform/engine/Engine.h"

NetworkSession* NetworkSession::Of(const af::Engine& engine) {
    return engine.GetService<NetworkSession>();
}
