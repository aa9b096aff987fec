#pragma once
// Breaks a prop that collides with this object: splinters where the prop stood, and the prop is
// gone. Only a prop carrying its DestroyableObject on its own object breaks this way.
#include "platform/engine/Component.h"

class DestroyableObjectDetecter : public af::Component {
protected:
    void OnCollisionEntered(const af::Collision& collision) override;
};
