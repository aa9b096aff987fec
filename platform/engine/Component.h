#pragma once
// Base of every behaviour attached to an object. The engine calls the hooks below at fixed
// moments of the frame (see Engine.h for the frame order). Hooks are empty by default; the
// empty per-frame hooks also tell the engine that the component has none, so it stops calling
// them (a map's thousands of props cost nothing per frame).
#include <functional>
#include <memory>
#include <string>

#include "Handle.h"
#include "Routine.h"

namespace af {

class Engine;
class Object;
class Collider;
struct Collision;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& GetObject() const { return *owner; }
    Engine& GetEngine() const;

    // Disabled components get no frame, physics-step or after-frame callbacks.
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Routines run until they finish, are stopped, or the object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    // Runs `fn` after `seconds` of game time (a routine, so it obeys the same rules).
    RoutineHandle CallAfter(float seconds, std::function<void()> fn);

    const std::weak_ptr<LifeToken>& Life() const { return life; }
    bool IsDestroyed() const { return destroyRequested; }

protected:
    Component() = default;

    // Lifecycle hooks, in the order a component meets them.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() { idleHooks |= IdleFrame; }
    virtual void OnPhysicsStep() { idleHooks |= IdlePhysicsStep; }
    virtual void OnAfterFrame() { idleHooks |= IdleAfterFrame; }
    virtual void OnTriggerEntered(Collider& other) {}
    virtual void OnCollisionEntered(const Collision& collision) {}
    virtual void OnPause(bool paused) {}
    virtual void OnQuit() {}
    virtual void OnDestroyed() {}

private:
    friend class Object;
    friend class Engine;

    Object* owner = nullptr;
    bool enabled = true;
    bool created = false;
    bool enableNotified = false;  // OnEnable ran without a matching OnDisable
    bool firstFrameDone = false;
    bool destroyRequested = false;
    // The per-frame hooks this component's class leaves empty, as found by calling them.
    enum : unsigned char { IdleFrame = 1, IdlePhysicsStep = 2, IdleAfterFrame = 4 };
    unsigned char idleHooks = 0;
    std::shared_ptr<LifeToken> token = std::make_shared<LifeToken>();
    std::weak_ptr<LifeToken> life = token;
};

} // namespace af
