#pragma once
// The single-instance base of the long-lived data container: the first instance registers
// itself and survives scene loads; a later copy (one arriving with a newly loaded scene)
// removes its whole object at the end of the frame. A derived component still finishes its
// own creation step after the base one, so a duplicate can do its work before it goes.
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

template <typename T>
class Singleton : public af::Component {
public:
    // The single live instance of T, or null.
    static T* Instance() {
        T* t = instance.Get();
        return t && !t->IsDestroyed() ? t : nullptr;
    }

protected:
    void OnCreate() override {
        if (Instance()) {
            duplicate = true;
            GetEngine().Destroy(&GetObject());
            return;
        }
        instance.Reset(static_cast<T*>(this));
        GetEngine().KeepAcrossLoads(&GetObject());
    }
    void OnDestroyed() override {
        if (instance.Get() == this) instance.Reset();
    }
    // True for a copy that found an instance already registered and removes itself.
    bool IsDuplicate() const { return duplicate; }

private:
    inline static af::Handle<T> instance;
    bool duplicate = false;
};
