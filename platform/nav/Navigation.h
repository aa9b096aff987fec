#pragma once
// The navigation mesh of the running scene, as a service of the engine: path planners (the
// computer tanks, the autopilot) ask it for the mesh. The scene that loaded the mesh lends it
// here for as long as the scene stands and takes it back when it goes.
#include "NavMesh.h"

namespace af {

class Navigation {
public:
    // Null while the scene has no mesh.
    const NavMesh* Mesh() const { return mesh; }
    void Lend(const NavMesh* value) { mesh = value; }
    // Takes the mesh back if it is still `value` (a newer scene may have lent its own).
    void Return(const NavMesh* value) {
        if (mesh == value) mesh = nullptr;
    }

private:
    const NavMesh* mesh = nullptr;
};

} // namespace af
