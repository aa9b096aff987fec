#pragma once
// Marks a prop a tank breaks by driving into it (fences, sheds, young trees) and a shell breaks
// by flying into it. The type decides how high the splinters fly when it breaks, and whether a
// shell that breaks it flies on (a fence's boards) or explodes there (a shed, a haystack, a young
// tree, a log pile: wood enough to set the fuse off).
#include <cstdint>

#include "platform/engine/Component.h"

namespace af {
class Object;
}

class DestroyableObject : public af::Component {
public:
    enum class ObjectType : std::int32_t {
        Fence = 0,
        Wood = 1,
    };

    ObjectType objectType = ObjectType::Wood;

    // Whether a shell that breaks a prop of this type stops (and explodes) there.
    static bool StopsShells(ObjectType type) { return type == ObjectType::Wood; }

    // Splinters where `touched` (this prop's object or a part of it) stood, and the prop is
    // gone. False, doing nothing, when it is already broken.
    bool Break(af::Object& touched);
};
