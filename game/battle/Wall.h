#pragma once
// The tutorial's fence. A shell entering its trigger runs onShellHit, which the tutorial sets to
// its DestroyWall when it wires its scene; unset (outside the tutorial) nothing happens. Its
// direct children are the fence's pieces.
#include <functional>

#include "platform/engine/Component.h"

class Wall : public af::Component {
public:
    std::function<void()> onShellHit;

protected:
    void OnTriggerEntered(af::Collider& other) override;
};
