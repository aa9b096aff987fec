#pragma once
// The navigation mesh of the running scene, as a service of the engine: path planners (the
// computer tanks, the autopilot) ask it for the mesh. The scene that loaded the mesh lends it
// here for as long as the scene stands and takes it back when it goes. A scene that owns its
// mesh lends it changeable, so what comes to stand in the way during the battle (a wreck) can
// be added to it; a mesh lent read-only is never changed.
#include "NavMesh.h"

namespace af {

class Navigation {
public:
    // Null while the scene has no mesh.
    const NavMesh* Mesh() const { return mesh; }
    void Lend(const NavMesh* value) {
        mesh = value;
        changeable = nullptr;
    }
    void LendChangeable(NavMesh* value) {
        mesh = value;
        changeable = value;
    }
    // Takes the mesh back if it is still `value` (a newer scene may have lent its own).
    void Return(const NavMesh* value) {
        if (mesh == value) {
            mesh = nullptr;
            changeable = nullptr;
        }
    }
    // Adds an obstacle to the lent mesh; false when there is none, it was lent read-only, or
    // the mesh refused the box.
    bool AddObstacle(const NavBox& box) { return changeable && changeable->AddObstacle(box); }
    // The same in two halves (NavMesh::QueueObstacle): 0 when there is no changeable mesh.
    std::uint64_t QueueObstacle(const NavBox& box) { return changeable ? changeable->QueueObstacle(box) : 0; }
    bool ApplyObstaclesThrough(std::uint64_t ticket) { return changeable && changeable->ApplyObstaclesThrough(ticket); }

private:
    const NavMesh* mesh = nullptr;
    NavMesh* changeable = nullptr;
};

} // namespace af
