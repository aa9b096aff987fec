#pragma once
// Where shells burst and whose they were, for whoever watches a battle as it is played (the
// window's hit marks and kill feed). A shell adds its burst only when a watcher has added this
// as the engine's service, so the headless game keeps nothing; the watcher takes the bursts
// each frame. A shell fired and burst within one frame is here too, though no one saw it fly.
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

class TankController;

struct ShellBursts {
    struct Burst {
        af::Handle<TankController> owner;
        af::Vec3 at;
    };
    std::vector<Burst> bursts;

    std::vector<Burst> Take() {
        std::vector<Burst> out;
        out.swap(bursts);
        return out;
    }
};
