#pragma once
// A scene's list of waypoint objects. The hub keeps a reference for the scene; the computer
// tanks take their routes from the play areas instead, so nothing reads this list.
#include <vector>

#include "platform/engine/Component.h"

namespace af {
class Object;
}

class WaypointsManager : public af::Component {
public:
    std::vector<af::Object*> waypoints;
};
