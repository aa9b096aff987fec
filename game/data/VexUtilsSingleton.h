#pragma once
// The reusable single-instance bases of the maker's utility code (the ads gateway and the
// notification holder stand on them). Derived types fill in the hooks: GameSetup when the
// instance registers, SaveState when the application pauses, resumes or quits and before the
// instance goes away, GameDestroy last. SingletonPersistant also keeps its object across
// scene loads. The instance is kept per run (by the engine), not per process.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

namespace Vex::Utils {

template <typename T>
class Singleton : public af::Component {
public:
    static T* Instance(const af::Engine& engine) {
        T* t = instance(engine);
        return t && !t->IsDestroyed() ? t : nullptr;
    }
    static bool IsActive(const af::Engine& engine) { return Instance(engine) != nullptr; }

    // The full name of T, set at creation.
    const std::string& TypeName() const { return typeName; }
    void SetTypeName(std::string value) { typeName = std::move(value); }

    virtual void SaveState() {}

protected:
    virtual void GameSetup() {}
    virtual void GameDestroy() {}

    void OnCreate() override {
        typeName = FullName();
        if (!Instance(GetEngine())) {
            instance.Set(GetEngine(), static_cast<T*>(this));
            GameSetup();
        } else if (Instance(GetEngine()) != this) {
            GetEngine().Destroy(&GetObject());
        }
    }
    void OnDestroyed() override {
        if (instance(GetEngine()) != this) return;
        SaveState();
        GameDestroy();
        instance.Clear(GetEngine(), static_cast<T*>(this));
    }
    void OnPause(bool) override { SaveState(); }
    void OnQuit() override { SaveState(); }

private:
    static std::string FullName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                    std::free);
        return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
    }

    static inline const af::PerRun<T> instance{};
    std::string typeName;
};

template <typename T>
class SingletonPersistant : public Singleton<T> {
protected:
    void GameSetup() override {
        this->GetEngine().KeepAcrossLoads(&this->GetObject());
        Singleton<T>::GameSetup();
    }
};

} // namespace Vex::Utils
