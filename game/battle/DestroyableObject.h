#pragma once
// Marks a prop a tank breaks by driving into it (fences, sheds, young trees). The type decides
// how high the splinters fly when it breaks.
#include <cstdint>

#include "platform/engine/Component.h"

class DestroyableObject : public af::Component {
public:
    enum class ObjectType : std::int32_t {
        Fence = 0,
        Wood = 1,
    };

    ObjectType objectType = ObjectType::Wood;
};
