#pragma once
// The navigator of one computer tank: it knows where its tank is and computes paths from there.
// It never moves anything; the AI reads the corners and steers the tank through the vehicle kit.
// A value type holding a non-owning pointer to the map's mesh, which must outlive it.
#include "platform/nav/NavTypes.h"

#include <vector>

namespace af {

class NavMesh;

class NavAgent {
public:
    NavAgent() = default;
    explicit NavAgent(const NavMesh* mesh) : mesh(mesh) {}

    void SetMesh(const NavMesh* value) { mesh = value; }
    const NavMesh* Mesh() const { return mesh; }

    // The owner writes the tank's position before asking for a path.
    void SetPosition(NavVec3 value) { position = value; }
    NavVec3 Position() const { return position; }

    // Metres within which a start or goal off the mesh is taken to its nearest walkable point
    // (NavMesh::FindPathNear); 0: not at all.
    float offMeshReach = 0;

    // Computes a path from the agent's position to target into path; true when complete.
    // Without a mesh the path fails with NavPathStatus::NoMesh.
    bool CalculatePath(NavVec3 target, NavPath& path) const;
    // The same, kept in the agent; Corners() then reads it (empty after a failure).
    bool CalculatePath(NavVec3 target);
    const std::vector<NavVec3>& Corners() const { return last.corners; }
    const NavPath& LastPath() const { return last; }

private:
    const NavMesh* mesh = nullptr;
    NavVec3 position;
    NavPath last;
};

} // namespace af
