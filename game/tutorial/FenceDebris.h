#pragma once
// The fence's wreck: when the tutorial takes the fence's pieces away, splinters fly where they
// stood. Looks only (the pieces' going is the rule); on the fence's own object, which stays.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class FenceDebris : public af::Component {
public:
    std::string splinters;          // the effect's template
    std::vector<af::Vec3> burstAt;  // local points along the fence

protected:
    void OnFrame() override;

private:
    bool burst = false;
};
