/*
 * Looks for the prop marker on the other object of a collision, puts splinters at its position
 * when the hub names a registered template, then destroys it.
 */
#include "game/battle/DestroyableObjectDetecter.h"

#include "game/battle/DestroyableObject.h"
#include "game/battle/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsTypes.h"

void DestroyableObjectDetecter::OnCollisionEntered(const af::Collision& collision) {
    af::Object* other = collision.object;
    if (!other) return;
    af::Log::Info("DestroyableObjectDetecter: contact with " + other->Name());
    if (!other->GetComponent<DestroyableObject>()) return;
    af::Engine& engine = GetEngine();
    const GameManager* hub = GameManager::instance(GetEngine());
    if (hub && engine.HasTemplate(hub->woodDestroyPrefab))
        engine.Instantiate(hub->woodDestroyPrefab, other->Position(), af::Quat::Identity());
    // Reached without a hub or template too, so the prop still goes when no splinters can be made.
    engine.Destroy(other);
}
