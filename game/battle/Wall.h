#pragma once
// The tutorial's fence. A shell entering its trigger tells the tutorial, which wrecks the fence;
// outside the tutorial (no tutorial controller registered) nothing happens. Its direct children
// are the fence's pieces.
#include <functional>

#include "platform/engine/Component.h"

class Wall : public af::Component {
public:
    // The tutorial controller's DestroyWall while one exists: the tutorial sets it when it is
    // created and clears it when it goes, so the battle code needs no tutorial code.
    static std::function<void()> tutorialDestroyWall;

protected:
    void OnTriggerEntered(af::Collider& other) override;
};
