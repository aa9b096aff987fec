#pragma once
// Keeps the map's navigation mesh in the battle scene and lends it to the engine's Navigation
// service while the scene stands, where the computer tanks find it before their first frame. The
// battle scene builder adds one beside the map when it has loaded or built the mesh. The mesh
// either belongs to the holder or is lent to it, and must outlive the scene's tanks; one that
// belongs to it is lent changeable, so the battle's wrecks are added to it (docs/combat-ai.md).
#include <memory>

#include "platform/engine/Component.h"
#include "platform/nav/NavMesh.h"

class NavMeshHolder : public af::Component {
public:
    void Own(af::NavMesh mesh);
    void Lend(const af::NavMesh* mesh);
    const af::NavMesh* Mesh() const { return mesh; }

protected:
    void OnDestroyed() override;

private:
    void Publish(const af::NavMesh* value, af::NavMesh* changeable);

    std::unique_ptr<af::NavMesh> owned;
    const af::NavMesh* mesh = nullptr;
};
