/*
 * Folds the physics world's hash, then the armour of each tank in the manager's list order, into
 * one 64-bit value, and prints such values as fixed-width hex; a missing world or manager adds
 * nothing.
 */
#include "StateHash.h"

#include <cstring>
#include <iomanip>
#include <sstream>

#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace app {
namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t value) {
    // FNV-1a over the value's bytes.
    for (int i = 0; i < 8; ++i) {
        h ^= (value >> (8 * i)) & 0xFF;
        h *= 0x100000001B3ull;
    }
    return h;
}

// The float's exact bits, so armour is not rounded before it is hashed: 1.0f gives 0x3F800000.
std::uint64_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

std::uint64_t BattleStateHash(const af::Engine& engine) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    if (af::PhysicsWorld* world = engine.Service<af::PhysicsWorld>()) h = Mix(h, world->StateHash());
    if (const GameManager* gm = GameManager::instance(engine))
        for (const TankController* t : af::Targets(gm->allTanks)) h = Mix(h, t ? FloatBits(t->CurrentArmor()) : 0);
    return h;
}

std::string HashText(std::uint64_t hash) {
    std::ostringstream hex;
    hex << std::hex << std::setw(16) << std::setfill('0') << hash;
    return hex.str();
}

} // namespace app
