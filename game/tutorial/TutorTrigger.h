#pragma once
// The destination of the tutorial's first lesson: a trigger volume that tells the running
// tutorial a tank has reached it. Any tank counts, and it may arrive before the lesson asks
// (the flag then waits for the script). Sits on the trigger's object in the "tutor" scene.
#include "platform/engine/Component.h"

class TutorTrigger : public af::Component {
protected:
    void OnTriggerEntered(af::Collider& other) override;
};
