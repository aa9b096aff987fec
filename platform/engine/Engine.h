#pragma once
// The runtime: owns the objects of the running scene, the clocks, the random generator, the
// main-thread queue, the template and scene registries and the platform systems (physics,
// rendering, audio...) that plug into the frame.
//
// Order within a frame (Frame()):
//   1. systems' FrameStart (input); the main-thread queue is drained;
//   2. fixed steps: as many 0.02 s steps as the scaled time owes (capped); each runs every
//      component's OnPhysicsStep, then the systems' FixedStep (the physics world steps once and
//      delivers collision and trigger entries);
//   3. OnFirstFrame of components that have not had it, then every OnFrame;
//   4. routines resume (game-time, real-time, next-frame and condition waits);
//   5. OnAfterFrame (camera follow, screen markers);
//   6. deferred destructions take effect, then a requested scene load: the old scene's objects
//      are destroyed (but those kept across loads), the new scene's builder runs;
//   7. systems' FrameEnd (drawing).
// A time scale of 0 stops fixed steps and game-time waits, not real-time waits.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "App.h"
#include "MainQueue.h"
#include "Object.h"
#include "Random.h"
#include "Time.h"

namespace af {

// A platform layer that takes part in the frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FrameStart(Engine&) {}
    virtual void FixedStep(Engine&, float dt) {}
    virtual void FrameEnd(Engine&) {}
    virtual void ObjectDestroyed(Object&) {}
};

struct EngineSettings {
    std::filesystem::path dataFolder;  // empty: App::DefaultDataFolder()
    std::uint64_t seed = 1;
    // Headless runs advance by this many seconds per frame, real time included, so that a seed
    // gives the same run every time. 0 means frames follow the wall clock.
    double fixedFrameTime = 0;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this run, for the few static entry points of the game. The newest engine
    // wins; tests create them one at a time.
    static Engine* Current();

    Time time;
    Random random;
    MainQueue queue;
    App app;

    // Objects.
    Object* CreateObject(std::string name, Object* parent = nullptr);
    void Destroy(Object* object, float delaySeconds = 0);
    void Destroy(Component* component);
    void KeepAcrossLoads(Object* object);
    Object* Find(std::string_view name) const;  // first active object of that name
    template <typename T>
    T* FindFirst() const {
        for (auto& o : objects)
            if (o->IsActive() && !o->IsDestroyed())
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (auto& o : objects)
            if (o->IsActive() && !o->IsDestroyed())
                for (auto* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    size_t ObjectCount() const { return objects.size(); }
    // Destroys every object at once, kept ones included (their OnDisable and OnDestroyed run).
    // Owners of services call it before taking their services down; the destructor does too.
    void DestroyAll();

    // Templates: a named function that builds an object tree and returns its root. Copies are
    // named "<last path part of the name>(Clone)".
    using TemplateBuilder = std::function<Object*(Engine&)>;
    void RegisterTemplate(const std::string& name, TemplateBuilder builder);
    bool HasTemplate(std::string_view name) const;
    Object* Instantiate(std::string_view name, const Vec3& position = {},
                        const Quat& rotation = Quat::Identity(), Object* parent = nullptr);

    // Scenes: loaded at the end of the frame in which LoadScene is called.
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    bool LoadScene(std::string_view name);  // false (and a logged error) for an unknown scene
    const std::string& SceneName() const { return sceneName; }
    // Runs after every scene load, once the new scene's builder has run.
    void AddSceneLoadedListener(std::function<void(Engine&)> listener) {
        sceneLoadedListeners.push_back(std::move(listener));
    }
    bool SceneLoadPending() const { return !pendingScene.empty(); }

    // Platform services of this engine (the ads service, the audio mixer...), one per type, not
    // owned: whoever creates one registers it and removes it before it goes away.
    template <typename T>
    void SetService(T* service) {
        if (service)
            services[std::type_index(typeid(T))] = service;
        else
            services.erase(std::type_index(typeid(T)));
    }
    template <typename T>
    T* GetService() const {
        auto it = services.find(std::type_index(typeid(T)));
        return it == services.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Systems are not owned; they must outlive their registration.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // The loop.
    void Frame(double realDeltaSeconds);
    // Runs frames until Quit() or `maxFrames` (0: no limit). With a fixed frame time no
    // clock is read; otherwise frames follow the wall clock. Returns the frames run.
    std::uint64_t Run(std::uint64_t maxFrames = 0);
    void Quit();
    bool QuitRequested() const { return quitRequested; }
    void SetApplicationPaused(bool paused);

    // Routines (used through Component).
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    size_t RunningRoutines() const { return routines.size(); }
    const RoutineClock& Clock() const { return clock; }

private:
    friend class Object;
    friend class Component;

    struct RunningRoutine {
        RoutineHandle id;
        const Component* owner;
        std::weak_ptr<LifeToken> ownerLife;
        Routine routine;
    };
    struct DelayedDestroy {
        Handle<Object> object;
        double at;
    };

    void Register(Component* component);
    void RunFixedSteps(double scaledDelta);
    void RunFirstFrames();
    void RunComponents(void (Component::*hook)());
    void NotifyQuit();
    void RunRoutines();
    void ProcessDestructions();
    void DestroyNow(Object* object);
    void DestroyComponentNow(Component* component);
    void SwitchScene();
    void CompactLists();

    EngineSettings settings;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Component*> live;  // creation order
    std::vector<EngineSystem*> systems;
    std::map<std::type_index, void*> services;
    std::map<std::string, TemplateBuilder, std::less<>> templates;
    std::map<std::string, SceneBuilder, std::less<>> scenes;
    std::string sceneName;
    std::string pendingScene;
    std::vector<std::function<void(Engine&)>> sceneLoadedListeners;
    std::vector<Handle<Object>> pendingObjectDestroys;
    std::vector<Handle<Component>> pendingComponentDestroys;
    std::vector<std::unique_ptr<Object>> objectGraveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<std::unique_ptr<RunningRoutine>> routines;  // stable: a routine may start others
    RoutineClock clock;
    RoutineHandle nextRoutine = 1;
    std::uint64_t nextObjectId = 1;
    double fixedAccumulator = 0;
    bool quitRequested = false;
    bool quitNotified = false;
    bool listsDirty = false;
    Engine* previousCurrent = nullptr;
};

} // namespace af
