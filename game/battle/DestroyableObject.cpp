/*
 * Breaks a prop at most once: the splinters are placed from the touched object's position first,
 * then the prop's children and the touched object are destroyed.
 */
#include "game/battle/DestroyableObject.h"

#include <vector>

#include "game/battle/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

bool DestroyableObject::Break(af::Object& touched) {
    if (touched.IsDestroyed() || GetObject().IsDestroyed()) return false;
    af::Engine& engine = GetEngine();
    GameManager* gm = GameManager::instance(engine);
    if (gm && !gm->woodDestroyPrefab.empty()) {
        const float rise = objectType == ObjectType::Wood ? 2.0f : 1.0f;
        engine.Instantiate(gm->woodDestroyPrefab, touched.Position() + af::Vec3::Up() * rise);
    }
    // A copy of the list, so destroying a piece cannot disturb the loop.
    const std::vector<af::Object*> pieces = GetObject().Children();
    for (af::Object* piece : pieces) engine.Destroy(piece);
    engine.Destroy(&touched);
    return true;
}
