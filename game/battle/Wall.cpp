/*
 * Passes shell hits on to a callback; other colliders, and shells arriving while none is set, are
 * ignored.
 */
#include "game/battle/Wall.h"

#include "game/combat/TankController.h"  // Projectile.h needs it whole
#include "game/combat/Projectile.h"
#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"

void Wall::OnTriggerEntered(af::Collider& other) {
    if (!other.GetObject().GetComponent<Projectile>()) return;
    if (onShellHit) onShellHit();
}
