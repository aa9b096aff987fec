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
//   6. deferred destructions take effect, then a requested scene load: the systems' SceneEnding,
//      the old scene's objects are destroyed (but those kept across loads), the systems'
//      SceneBuilding, the new scene's builder runs, the scene-loaded listeners;
//   7. systems' FrameEnd (drawing).
// A time scale of 0 stops fixed steps and game-time waits, not real-time waits.
//
// Errors: an exception thrown by a component's hook, a routine, a system, a queued task or a
// widget's handler during a frame is caught where it was thrown, reported (the log and the
// engine's error listeners, which the game turns into a line for the player) and the frame goes
// on. Loading is different: a scene builder or a service constructor that throws passes the
// exception to whoever asked for the load, because nothing playable came of it.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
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
    // An object, or a component of it, was marked for destruction: it goes at the end of the
    // frame, and counts as gone from now on.
    virtual void DestructionRequested(Object&) {}
    // A scene load at the end of a frame: SceneEnding while the running scene still stands
    // (SceneName() is still its name), SceneBuilding once its objects are gone, right before the
    // new scene's builder runs (SceneName() is the new one). A recording of a battle begins and
    // ends there, so it holds neither the scene before nor the frame that built it.
    virtual void SceneEnding(Engine&) {}
    virtual void SceneBuilding(Engine&) {}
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

    // Services: the platform layers of this run (physics world, navigation, preferences, audio,
    // input, advertising, the ammunition table...), one per type, created through the engine and
    // owned by it. A service whose constructor takes an Engine& gets this one first. A service
    // that is also an EngineSystem takes part in the frame from its creation. Services are
    // destroyed in the reverse order of their creation, after every object, so a component's
    // last hooks still find them. `Key` is the type it is found by (an interface, or T itself).
    template <typename Key, typename T = Key, typename... Args>
    T& AddService(Args&&... args) {
        static_assert(std::is_base_of_v<Key, T>, "a service is found by one of its own bases");
        if (Service<Key>()) throw std::logic_error(std::string("a second ") + typeid(Key).name() + " service for one engine");
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Engine&, Args...>)
            made = std::make_unique<T>(*this, std::forward<Args>(args)...);
        else
            made = std::make_unique<T>(std::forward<Args>(args)...);
        return Adopt<Key, T>(std::move(made));
    }
    // Takes over a service made elsewhere (a table loaded from a file, a provider chosen at run time).
    template <typename Key, typename T = Key>
    T& AdoptService(std::unique_ptr<T> service) {
        static_assert(std::is_base_of_v<Key, T>, "a service is found by one of its own bases");
        if (!service) throw std::logic_error(std::string("no service given for ") + typeid(Key).name());
        return Adopt<Key, T>(std::move(service));
    }
    // The service found by Key, or null.
    template <typename Key>
    Key* Service() const {
        for (const ServiceSlot& s : services)
            if (s.key == TypeKey<Key>()) return static_cast<Key*>(s.pointer);
        return nullptr;
    }
    // The service found by Key; throws std::logic_error naming it when the run has none.
    template <typename Key>
    Key& RequireService() const {
        if (Key* found = Service<Key>()) return *found;
        throw std::logic_error(std::string("this run has no ") + typeid(Key).name() + " service");
    }
    // Destroys one service now (the room's session when the player leaves it). False when none.
    template <typename Key>
    bool RemoveService() {
        return RemoveServiceSlot(TypeKey<Key>());
    }

    // Storage for the game's single-instance fields (a hub's "instance"), one slot per field,
    // kept by this engine: two runs in one process never see each other's. See PerRun below.
    Component* RunSlot(const void* key) const;
    void SetRunSlot(const void* key, Component* value);

    // Error reports (see the frame order above). Listeners run on the main thread, in order.
    using ErrorListener = std::function<void(const std::string& message)>;
    void AddErrorListener(ErrorListener listener) { errorListeners.push_back(std::move(listener)); }
    void ReportError(const std::string& message);
    // Runs `work`; an exception it throws is reported as "<what>: <reason>". True when it ran through.
    template <typename F>
    bool Guarded(std::string_view what, F&& work) {
        try {
            work();
            return true;
        } catch (const std::exception& e) {
            ReportError(std::string(what) + ": " + e.what());
        } catch (...) {
            ReportError(std::string(what) + ": an unknown error");
        }
        return false;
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

    // The share of a fixed step that the scaled time owes but has not run yet. With the clocks
    // in `time` and the generator's state it is all a run needs to go on exactly as another did
    // from the same point (a replay).
    double FixedStepBacklog() const { return fixedAccumulator; }
    void SetFixedStepBacklog(double seconds) { fixedAccumulator = seconds; }

private:
    friend class Object;
    friend class Component;

    // The address of a per-type tag: a key that is cheap to compare and the same in every file.
    template <typename T>
    struct TypeTag {
        static constexpr char tag = 0;
    };
    template <typename T>
    static const void* TypeKey() {
        return &TypeTag<T>::tag;
    }
    struct ServiceSlot {
        const void* key;
        std::string name;
        void* pointer;                  // as the Key type
        std::shared_ptr<void> owner;    // deletes it as the type it was made as
        EngineSystem* system = nullptr;
    };
    template <typename Key, typename T>
    T& Adopt(std::unique_ptr<T> made) {
        T& ref = *made;
        EngineSystem* system = nullptr;
        if constexpr (std::is_base_of_v<EngineSystem, T>) system = made.get();
        Key* asKey = made.get();
        InstallService(TypeKey<Key>(), typeid(Key).name(), static_cast<void*>(asKey),
                       std::shared_ptr<void>(std::move(made)), system);
        return ref;
    }
    void InstallService(const void* key, const char* name, void* pointer, std::shared_ptr<void> owner,
                        EngineSystem* system);
    bool RemoveServiceSlot(const void* key);
    void DestroyServices();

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
    void ReportFailedRoutine(const Component& owner, std::exception_ptr failure);
    void RunFixedSteps(double scaledDelta);
    void RunFirstFrames();
    // Runs `hook` on every component of `list` that is due for it; a component whose hook turns
    // out to be empty (its class has none) is dropped from the list at the end of the frame.
    void RunComponents(std::vector<Component*>& list, void (Component::*hook)(), unsigned char idleBit,
                       const char* hookName);
    void NotifyQuit();
    void RunRoutines();
    void ProcessDestructions();
    void DestroyNow(Object* object);
    void DestroyComponentNow(Component* component);
    void SwitchScene();
    // Calls `hook` on every system, skipping one that an earlier call removed.
    void ForEachSystem(const char* what, void (EngineSystem::*hook)(Engine&));
    void CompactLists();

    EngineSettings settings;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Component*> live;  // creation order
    // The components still owed their first frame, and those with a per-frame hook of each kind,
    // as far as is known: all in creation order.
    std::vector<Component*> firstFramePending;
    std::vector<Component*> frameHooks, physicsStepHooks, afterFrameHooks;
    bool idleHooksFound = false;
    std::vector<EngineSystem*> systems;
    std::vector<ServiceSlot> services;  // creation order
    std::vector<std::pair<const void*, Handle<Component>>> runSlots;
    std::vector<ErrorListener> errorListeners;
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
};

// A single-instance field of a game type, kept per run: `static inline const PerRun<GameManager>
// instance{};` declares GameManager::instance, read as `GameManager::instance(engine)` and
// empty once its component is destroyed. The field holds no state of its own; each engine keeps
// the value, so two runs in one process (a test's client and relay, a lab's workers) share nothing.
template <typename T>
class PerRun {
public:
    T* operator()(const Engine& engine) const { return static_cast<T*>(engine.RunSlot(this)); }
    void Set(Engine& engine, T* value) const { engine.SetRunSlot(this, value); }
    // Empties the field if it still holds `value` (a newer instance may have replaced it).
    void Clear(Engine& engine, const T* value) const {
        if (operator()(engine) == value) engine.SetRunSlot(this, nullptr);
    }
};

} // namespace af
