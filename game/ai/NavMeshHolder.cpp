#include "game/ai/NavMeshHolder.h"

#include "platform/engine/Engine.h"

void NavMeshHolder::Own(af::NavMesh value) {
    owned = std::make_unique<af::NavMesh>(std::move(value));
    mesh = owned.get();
}

void NavMeshHolder::Lend(const af::NavMesh* value) {
    owned.reset();
    mesh = value;
}

const af::NavMesh* NavMeshHolder::Find(const af::Engine& engine) {
    const NavMeshHolder* holder = engine.FindFirst<NavMeshHolder>();
    return holder ? holder->Mesh() : nullptr;
}
