#pragma once
// Hands the map's navigation mesh to the computer tanks. The battle scene builder adds one to
// the scene (beside the map) when it has loaded or built the mesh; every brain looks it up
// before its first frame. The mesh either belongs to the holder or is lent to it, and must
// outlive the scene's tanks.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/nav/NavMesh.h"

namespace af {
class Engine;
}

class NavMeshHolder : public af::Component {
public:
    void Own(af::NavMesh mesh);
    void Lend(const af::NavMesh* mesh);
    const af::NavMesh* Mesh() const { return mesh; }

    // The mesh of the first active holder in the scene, or null.
    static const af::NavMesh* Find(const af::Engine& engine);

private:
    std::unique_ptr<af::NavMesh> owned;
    const af::NavMesh* mesh = nullptr;
};
