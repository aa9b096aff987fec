#pragma once
// The single-instance base of the long-lived data container: the first instance registers
// itself and survives scene loads; a later copy (one arriving with a newly loaded scene)
// removes its whole object at the end of the frame. A derived component still finishes its
// own creation step after the base one, so a duplicate can do its work before it goes. The
// instance is kept per run (by the engine), not per process.
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

template <typename T>
class Singleton : public af::Component {
public:
    // The single live instance of T in this run, or null.
    static T* Instance(const af::Engine& engine) {
        T* t = instance(engine);
        return t && !t->IsDestroyed() ? t : nullptr;
    }

protected:
    void OnCreate() override {
        if (Instance(GetEngine())) {
            duplicate = true;
            GetEngine().Destroy(&GetObject());
            return;
        }
        instance.Set(GetEngine(), static_cast<T*>(this));
        GetEngine().KeepAcrossLoads(&GetObject());
    }
    void OnDestroyed() override {
        instance.Clear(GetEngine(), static_cast<T*>(this));
    }
    // True for a copy that found an instance already registered and removes itself.
    bool IsDuplicate() const { return duplicate; }

private:
    static inline const af::PerRun<T> instance{};
    bool duplicate = false;
};
