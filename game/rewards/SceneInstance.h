#pragma once
// The reward components' static `instance`: the registered component, or else the first one of
// its type in the scene, which is then registered.
#include "platform/engine/Engine.h"

namespace Vex::Utils {

template <typename T>
T* RegisteredOrFirst(af::Engine& engine, const af::PerRun<T>& field) {
    T* live = field(engine);
    if (live && !live->IsDestroyed()) return live;
    live = engine.FindFirst<T>();
    if (live) field.Set(engine, live);
    return live;
}

} // namespace Vex::Utils
