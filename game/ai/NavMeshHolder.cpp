#include "game/ai/NavMeshHolder.h"

#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"

void NavMeshHolder::Own(af::NavMesh value) {
    auto next = std::make_unique<af::NavMesh>(std::move(value));
    Publish(next.get(), next.get());
    owned = std::move(next);
}

void NavMeshHolder::Lend(const af::NavMesh* value) {
    Publish(value, nullptr);
    owned.reset();
}

void NavMeshHolder::Publish(const af::NavMesh* value, af::NavMesh* changeable) {
    af::Engine& engine = GetEngine();
    af::Navigation* navigation = engine.Service<af::Navigation>();
    if (!navigation) navigation = &engine.AddService<af::Navigation>();
    navigation->Return(mesh);
    mesh = value;
    // Its own mesh takes the battle's wrecks; a lent one may serve other scenes and stays as it is.
    if (changeable)
        navigation->LendChangeable(changeable);
    else
        navigation->Lend(mesh);
}

void NavMeshHolder::OnDestroyed() {
    if (af::Navigation* navigation = GetEngine().Service<af::Navigation>()) navigation->Return(mesh);
}
