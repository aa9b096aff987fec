/*
 * Answers path requests from the agent's stored position by asking its mesh; the one-argument
 * overload reuses the const one and keeps the result, failed or not, in last.
 */
#include "platform/nav/NavAgent.h"

#include "platform/nav/NavMesh.h"

namespace af {

bool NavAgent::CalculatePath(NavVec3 target, NavPath& path) const {
    if (mesh == nullptr) {
        path = NavPath{};
        path.status = NavPathStatus::NoMesh;
        path.reason = "the agent has no navigation mesh";
        return false;
    }
    path = offMeshReach > 0 ? mesh->FindPathNear(position, target, offMeshReach) : mesh->FindPath(position, target);
    return path.Ok();
}

bool NavAgent::CalculatePath(NavVec3 target) {
    return CalculatePath(target, last);
}

} // namespace af
