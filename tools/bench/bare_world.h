#pragma once
// The bare libraries doing what a recorded battle asked of ours: a Bullet world built directly
// (no components, no wrapper) from the battle's static geometry and bodies, whose bodies are put
// where the battle had them before each frame, that casts the frame's rays one by one with
// btCollisionWorld::rayTest, runs its overlap tests and takes as many steps; and Detour
// answering the frame's path queries on the battle's own mesh. Its speed is the floor the
// game's battle is measured against in sim_bench.
#include <memory>

#include "battle_record.h"

namespace bench {

class BareWorld {
public:
    explicit BareWorld(const RecordedBattle& battle);
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    // Does what the battle's frame `index` asked; returns the rays that hit something (so the
    // work cannot be optimised away).
    int Replay(size_t index);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace bench
