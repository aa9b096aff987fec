/*
 * Owns the objects, services, routines and scenes and advances them one Frame at a time: systems'
 * start, queued work, physics steps, first frames, frame hooks, routines, after-frame hooks,
 * destruction, a requested scene change, clean-up, systems' end. Destroy only marks and queues;
 * ProcessDestructions runs the hooks, and CompactLists frees the memory last, because the hook
 * lists hold raw pointers. Hooks may add to the lists being walked, so the frame's passes over
 * components and routines go by index.
 */
#include "Engine.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "Log.h"

namespace af {
namespace {
constexpr int MaxFixedStepsPerFrame = 50;

std::string Where(const Component& c, const char* hook) {
    return std::string(hook) + " of a component on '" + c.GetObject().Name() + "'";
}
} // namespace

Engine::Engine(EngineSettings s) : settings(std::move(s)) {
    random.Seed(settings.seed);
    app.persistentDataPath =
        settings.dataFolder.empty() ? App::DefaultDataFolder() : settings.dataFolder;
}

// Objects go first, while the services and systems their destruction hooks may call are still
// there.
Engine::~Engine() {
    DestroyAll();
    routines.clear();
    DestroyServices();
}

void Engine::InstallService(const void* key, const char* name, void* pointer, std::shared_ptr<void> owner,
                            EngineSystem* system) {
    // Keys are compared by address and the name only words the error. The throw comes before
    // anything is stored, so a refused service leaves the engine unchanged.
    for (const ServiceSlot& s : services)
        if (s.key == key) throw std::logic_error(std::string("a second ") + name + " service for one engine");
    services.push_back(ServiceSlot{key, name, pointer, std::move(owner), system});
    if (system) AddSystem(system);
}

bool Engine::RemoveServiceSlot(const void* key) {
    for (auto it = services.begin(); it != services.end(); ++it) {
        if (it->key != key) continue;
        if (it->system) RemoveSystem(it->system);
        // Out of the table before it goes, so its destructor no longer finds itself.
        std::shared_ptr<void> owner = std::move(it->owner);
        services.erase(it);
        owner.reset();
        return true;
    }
    return false;
}

// Newest first, so a service goes before the earlier ones it may have been built on. The loop also
// takes in a service that is installed while another is being destroyed.
void Engine::DestroyServices() {
    while (!services.empty()) RemoveServiceSlot(services.back().key);
}

Component* Engine::RunSlot(const void* key) const {
    for (const auto& [k, value] : runSlots)
        if (k == key) return value.Get();
    return nullptr;
}

void Engine::SetRunSlot(const void* key, Component* value) {
    for (auto& [k, slot] : runSlots)
        if (k == key) {
            slot.Reset(value);
            return;
        }
    runSlots.emplace_back(key, Handle<Component>(value));
}

void Engine::ReportError(const std::string& message) {
    Log::Error(message);
    // A listener may add listeners; those wait for the next report.
    const size_t count = errorListeners.size();
    for (size_t i = 0; i < count; ++i) {
        // A failing listener is only logged: reporting it would call the listeners again, the
        // failing one included.
        try {
            errorListeners[i](message);
        } catch (const std::exception& e) {
            Log::Error(std::string("an error listener failed: ") + e.what());
        } catch (...) {
            Log::Error("an error listener failed");
        }
    }
}

void Engine::DestroyAll() {
    // A destruction hook may create objects: repeat until none is left.
    while (!objects.empty()) {
        // Only roots are picked, as DestroyNow takes the children down with them.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] && !objects[i]->parent && !objects[i]->destroyed) DestroyNow(objects[i].get());
        listsDirty = true;
        CompactLists();
    }
    pendingObjectDestroys.clear();
    pendingComponentDestroys.clear();
    delayedDestroys.clear();
}

Object* Engine::CreateObject(std::string name, Object* parent) {
    objects.push_back(std::unique_ptr<Object>(new Object(*this, std::move(name), nextObjectId++)));
    Object* o = objects.back().get();
    if (parent) o->SetParent(parent, false);
    return o;
}

// A new component joins every per-frame list, because empty hooks show only once they are called.
// The first call of a base hook sets its idle bit, and CompactLists then drops the component from
// that list.
void Engine::Register(Component* component) {
    live.push_back(component);
    firstFramePending.push_back(component);
    frameHooks.push_back(component);
    physicsStepHooks.push_back(component);
    afterFrameHooks.push_back(component);
}

void Engine::Destroy(Object* object, float delaySeconds) {
    if (!object || object->destroyRequested) return;
    // During the delay the object stays unmarked and lives on as usual, and an immediate Destroy
    // can still overtake this one. The delay runs in game time: asked for at 10 with a delay of 2,
    // it falls due at 12, and a time scale of 0 holds it back.
    if (delaySeconds > 0) {
        delayedDestroys.push_back({Handle<Object>(object), time.time + delaySeconds});
        return;
    }
    object->destroyRequested = true;
    pendingObjectDestroys.emplace_back(object);
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->DestructionRequested(*object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyRequested) return;
    component->destroyRequested = true;
    pendingComponentDestroys.emplace_back(component);
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->DestructionRequested(*component->owner);
}

void Engine::KeepAcrossLoads(Object* object) {
    // SwitchScene tests this mark on roots only, so it is set on the root and keeps the whole
    // tree, not just the object passed in.
    if (object) object->Root()->keepAcrossLoads = true;
}

Object* Engine::Find(std::string_view name) const {
    // With equal names the oldest object wins, since the list stays in order of creation.
    for (auto& o : objects)
        if (o && o->IsActive() && !o->destroyRequested && o->name == name) return o.get();
    return nullptr;
}

void Engine::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
    templates[name] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const { return templates.find(name) != templates.end(); }

Object* Engine::Instantiate(std::string_view name, const Vec3& position, const Quat& rotation,
                            Object* parent) {
    auto it = templates.find(name);
    if (it == templates.end()) {
        Log::Error("no template named '" + std::string(name) + "'");
        return nullptr;
    }
    Object* root = it->second(*this);
    if (!root) return nullptr;
    std::string_view base = name;
    // Only the part after the last slash is kept: "props/Barrel" becomes "Barrel(Clone)", and a
    // name without a slash is used whole.
    if (auto slash = base.rfind('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
    root->name = std::string(base) + "(Clone)";
    if (parent) root->SetParent(parent, false);
    root->SetPositionAndRotation(position, rotation);
    return root;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    scenes[name] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const { return scenes.find(name) != scenes.end(); }

bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("no scene named '" + std::string(name) + "'");
        return false;
    }
    // Only noted here; Frame switches after its hooks and destructions are done, so the calling
    // code keeps its objects until then. A later request in the same frame replaces this one,
    // while an unknown name leaves it standing.
    pendingScene = std::string(name);
    return true;
}

void Engine::AddSystem(EngineSystem* system) {
    if (std::find(systems.begin(), systems.end(), system) == systems.end()) systems.push_back(system);
}

void Engine::RemoveSystem(EngineSystem* system) {
    systems.erase(std::remove(systems.begin(), systems.end(), system), systems.end());
}

void Engine::Frame(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    time.frameCount++;
    time.unscaledDeltaTime = static_cast<float>(realDelta);
    time.realtimeSinceStartup += realDelta;
    time.unscaledTime = time.realtimeSinceStartup;
    // Accumulate in double: summing a float 0.02 drifts below the exact times that waits expect.
    double scaledExact = std::min(realDelta, static_cast<double>(time.maximumDeltaTime)) * time.timeScale;
    float scaled = static_cast<float>(scaledExact);
    time.deltaTime = scaled;
    // Game time takes the capped and scaled step, real time the whole one. With a cap of 0.1 and a
    // time scale of 0.5, a stall of 0.4 s adds 0.4 to real time and 0.05 to game time.
    time.time += scaledExact;

    for (size_t i = 0; i < systems.size(); ++i) {
        EngineSystem* s = systems[i];
        Guarded("the input step", [&] { s->FrameStart(*this); });
    }
    Guarded("work handed to the main thread", [&] { queue.Drain(); });

    RunFixedSteps(scaledExact);

    // Needed again after the physics steps: there may have been none this frame, or they may have
    // created components, and RunComponents passes over a component that has not had its first
    // frame.
    RunFirstFrames();
    RunComponents(frameHooks, &Component::OnFrame, Component::IdleFrame, "frame");

    RunRoutines();

    RunComponents(afterFrameHooks, &Component::OnAfterFrame, Component::IdleAfterFrame, "after-frame");

    ProcessDestructions();
    if (!pendingScene.empty()) SwitchScene();
    CompactLists();

    for (size_t i = 0; i < systems.size(); ++i) {
        EngineSystem* s = systems[i];
        Guarded("the end of the frame", [&] { s->FrameEnd(*this); });
    }
}

void Engine::RunFixedSteps(double scaledDelta) {
    // Time that does not fill a step is carried over: with a step of 0.02, a frame of 0.05 runs
    // two steps and leaves 0.01 for the next frame.
    fixedAccumulator += scaledDelta;
    const double step = time.fixedDeltaTime;
    int steps = 0;
    // The small margin lets a sum that rounding left just short of a step still count as one.
    while (fixedAccumulator + 1e-9 >= step) {
        // Reached only when a 51st step is due; the time dropped here is never simulated, so
        // fixedTime falls behind game time by that much.
        if (steps == MaxFixedStepsPerFrame) {
            fixedAccumulator = 0;  // drop the backlog rather than spiral
            break;
        }
        if (steps == 0) RunFirstFrames();
        time.inPhysicsStep = true;
        // Hooks that read deltaTime get the step's length during physics; the frame's own value is
        // put back after the loop.
        time.deltaTime = time.fixedDeltaTime;
        time.fixedTime += step;
        RunComponents(physicsStepHooks, &Component::OnPhysicsStep, Component::IdlePhysicsStep, "physics step");
        for (size_t i = 0; i < systems.size(); ++i) {
            EngineSystem* s = systems[i];
            Guarded("the physics step", [&] { s->FixedStep(*this, time.fixedDeltaTime); });
        }
        fixedAccumulator -= step;
        ++steps;
    }
    time.inPhysicsStep = false;
    time.deltaTime = static_cast<float>(scaledDelta);
}

void Engine::RunFirstFrames() {
    // The list may grow while we walk it: a component created here gets its turn too.
    for (size_t i = 0; i < firstFramePending.size(); ++i) {
        Component* c = firstFramePending[i];
        if (!c || c->firstFrameDone || c->destroyRequested || !c->enabled || !c->owner->activeInHierarchy)
            continue;
        // Set before the call, so a hook that throws is reported once and not tried again next
        // frame.
        c->firstFrameDone = true;
        try {
            c->OnFirstFrame();
        } catch (const std::exception& e) {
            ReportError(Where(*c, "first frame") + ": " + e.what());
        }
    }
    // Disabled ones and those on inactive objects wait for a later pass.
    std::erase_if(firstFramePending, [](const Component* c) { return !c || c->firstFrameDone || c->destroyRequested; });
}

void Engine::RunComponents(std::vector<Component*>& list, void (Component::*hook)(), unsigned char idleBit,
                           const char* hookName) {
    // Components created during this pass wait for the next frame.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        // Tested for each component right before its call, since a hook earlier in this pass may
        // have disabled or destroyed it.
        if (!c || (c->idleHooks & idleBit) || c->destroyRequested || !c->enabled || !c->firstFrameDone ||
            !c->owner->activeInHierarchy)
            continue;
        try {
            (c->*hook)();
        } catch (const std::exception& e) {
            ReportError(Where(*c, hookName) + ": " + e.what());
        }
        // The bit is set by the base class's hook. An override that calls the base version is
        // therefore taken for empty too, and is not called again.
        if (c->idleHooks & idleBit) idleHooksFound = true;
    }
}

// The routine gets its first run at once, inside this call. One that finishes there is never
// listed and returns 0, just like an invalid or refused one, so 0 does not by itself mean failure.
RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid()) return 0;
    if (!owner.owner->IsActive() || owner.destroyRequested) {
        Log::Warning("a routine cannot start on the inactive object '" + owner.owner->Name() + "'");
        return 0;
    }
    // Taken afresh because the call may come from outside RunRoutines, whose last reading could
    // belong to an earlier frame.
    clock = {time.time, time.realtimeSinceStartup, time.frameCount};
    routine.Begin(clock);
    if (routine.Done()) {
        if (std::exception_ptr failure = routine.Failure()) ReportFailedRoutine(owner, failure);
        return 0;
    }
    RoutineHandle id = nextRoutine++;
    // Each entry is allocated on its own, so it stays put when a running routine starts another
    // and the vector grows.
    routines.push_back(std::make_unique<RunningRoutine>(
        RunningRoutine{id, &owner, owner.Life(), std::move(routine)}));
    return id;
}

void Engine::ReportFailedRoutine(const Component& owner, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ReportError(Where(owner, "a routine") + ": " + e.what());
    } catch (...) {
        ReportError(Where(owner, "a routine") + ": an unknown error");
    }
}

void Engine::StopRoutine(RoutineHandle handle) {
    if (handle == 0) return;
    for (auto& r : routines)
        if (r->id == handle) r->id = 0;  // removed after the current pass, never mid-resume
}

void Engine::StopRoutinesOf(const Component& owner) {
    for (auto& r : routines)
        if (r->owner == &owner) r->id = 0;
}

void Engine::RunRoutines() {
    clock = {time.time, time.realtimeSinceStartup, time.frameCount};
    // Routines started during this pass have had their first run already and take their next step
    // in the next frame.
    const size_t count = routines.size();
    for (size_t i = 0; i < count; ++i) {
        RunningRoutine* r = routines[i].get();
        if (r->id == 0) continue;
        // The life token must be tested first: `owner` is a raw pointer and may be followed only
        // while its component exists.
        if (r->ownerLife.expired() || r->owner->destroyRequested || !r->owner->owner->IsActive()) {
            r->id = 0;
            continue;
        }
        if (!r->routine.Step(clock)) {
            r->id = 0;
            if (std::exception_ptr failure = r->routine.Failure()) ReportFailedRoutine(*r->owner, failure);
        }
    }
    routines.erase(std::remove_if(routines.begin(), routines.end(), [](auto& r) { return r->id == 0; }),
                   routines.end());
}

void Engine::ProcessDestructions() {
    // The index moves on only past entries that stay, because an erase shifts the next one into
    // its place.
    for (size_t i = 0; i < delayedDestroys.size();) {
        auto& d = delayedDestroys[i];
        if (!d.object) {
            delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
        } else if (time.time + 1e-6 >= d.at) {
            Object* o = d.object.Get();
            delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
            // Without a delay this only queues the object, and the loop below takes it down in the
            // same frame.
            Destroy(o);
        } else {
            ++i;
        }
    }
    // Destruction hooks may destroy more: repeat until nothing is pending.
    while (!pendingObjectDestroys.empty() || !pendingComponentDestroys.empty()) {
        // The whole batch is taken out first, so requests made by the hooks land in an empty list
        // and are handled in the next round.
        auto comps = std::move(pendingComponentDestroys);
        pendingComponentDestroys.clear();
        for (auto& c : comps)
            if (c) DestroyComponentNow(c.Get());
        auto objs = std::move(pendingObjectDestroys);
        pendingObjectDestroys.clear();
        for (auto& o : objs)
            if (o) DestroyNow(o.Get());
    }
}

void Engine::DestroyNow(Object* object) {
    // Already taken down with a parent whose destruction was asked for first.
    if (object->destroyed) return;
    // Collect the subtree, parents before children.
    std::vector<Object*> subtree{object};
    // The list grows while it is walked, which reaches children at any depth without recursion.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Object* child : subtree[i]->children) subtree.push_back(child);
    // Three passes run over the whole subtree: OnDisable, then OnDestroyed, then word to the
    // systems. An OnDestroyed hook thus finds the other objects of its subtree still allocated,
    // with their OnDisable calls done.
    for (Object* o : subtree) {
        o->destroyRequested = true;
        for (auto& c : o->components) {
            StopRoutinesOf(*c);
            if (c->enableNotified) {
                c->enableNotified = false;
                c->OnDisable();
            }
        }
    }
    for (Object* o : subtree)
        for (size_t i = 0; i < o->components.size(); ++i) {
            Component* c = o->components[i].get();
            c->destroyRequested = true;
            c->OnDestroyed();
        }
    for (Object* o : subtree)
        for (auto* s : systems) s->ObjectDestroyed(*o);
    // Only the top object is unlinked from a parent that lives on; the links inside the subtree
    // stay as they are.
    if (object->parent) {
        auto& s = object->parent->children;
        s.erase(std::remove(s.begin(), s.end(), object), s.end());
        object->parent = nullptr;
    }
    // They stay in the list, marked, until the end of the frame moves them out in one pass: a
    // search of the whole list for every shell that goes would cost more than the shell.
    for (Object* o : subtree) o->destroyed = true;
    listsDirty = true;
}

void Engine::DestroyComponentNow(Component* c) {
    StopRoutinesOf(*c);
    if (c->enableNotified) {
        c->enableNotified = false;
        c->OnDisable();
    }
    c->OnDestroyed();
    auto& list = c->owner->components;
    for (auto& owned : list)
        if (owned.get() == c) {
            // Kept alive rather than freed, as `live` and the hook lists still point at it until
            // CompactLists has swept them. The emptied place in the object's own list goes at
            // once.
            componentGraveyard.push_back(std::move(owned));
            break;
        }
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    listsDirty = true;
}

void Engine::ForEachSystem(const char* what, void (EngineSystem::*hook)(Engine&)) {
    // A system may remove another (or itself) from the list while it is being called.
    const std::vector<EngineSystem*> now = systems;
    // The walk goes over the copy, and the search in the real list skips a system removed
    // meanwhile. One added meanwhile is not called in this round.
    for (EngineSystem* s : now)
        if (std::find(systems.begin(), systems.end(), s) != systems.end()) Guarded(what, [&] { (s->*hook)(*this); });
}

void Engine::SwitchScene() {
    // Emptied before any hook runs, so a LoadScene call made while this scene is built stays
    // pending for the end of the next frame.
    std::string name = std::move(pendingScene);
    pendingScene.clear();
    ForEachSystem("the scene's end", &EngineSystem::SceneEnding);
    for (auto& o : objects)
        if (o && !o->parent && !o->keepAcrossLoads && !o->destroyRequested) Destroy(o.get());
    // The old scene's hooks run and its memory is freed before the new one is built, so the
    // builder meets only objects that were kept or were created during the clean-up.
    ProcessDestructions();
    CompactLists();
    sceneName = name;
    ForEachSystem("the scene's build", &EngineSystem::SceneBuilding);
    // LoadScene has already turned away unregistered names, so the result is used without a test.
    scenes.find(name)->second(*this);
    for (size_t i = 0; i < sceneLoadedListeners.size(); ++i) sceneLoadedListeners[i](*this);
}

void Engine::CompactLists() {
    // There are two depths of clean-up: newly found idle hooks only thin the three hook lists,
    // while a destruction also sweeps the other lists and frees memory.
    if (!listsDirty && !idleHooksFound) return;
    auto drop = [](std::vector<Component*>& list, unsigned char idleBit) {
        std::erase_if(list, [idleBit](const Component* c) { return !c || c->destroyRequested || (c->idleHooks & idleBit); });
    };
    drop(frameHooks, Component::IdleFrame);
    drop(physicsStepHooks, Component::IdlePhysicsStep);
    drop(afterFrameHooks, Component::IdleAfterFrame);
    idleHooksFound = false;
    if (!listsDirty) return;
    // An idle bit of 0 matches no component, so this list loses only the destroyed ones.
    drop(firstFramePending, 0);
    live.erase(std::remove_if(live.begin(), live.end(), [](Component* c) { return !c || c->destroyRequested; }),
               live.end());
    for (auto& owned : objects)
        if (owned && owned->destroyed) objectGraveyard.push_back(std::move(owned));
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    routines.erase(std::remove_if(routines.begin(), routines.end(), [](auto& r) { return r->id == 0; }),
                   routines.end());
    // Only now nothing points at them any more.
    componentGraveyard.clear();
    objectGraveyard.clear();
    listsDirty = false;
}

void Engine::SetApplicationPaused(bool paused) {
    // `live` also holds disabled components and those on inactive objects, so they hear of a pause
    // too. Components created by these hooks are left out.
    const size_t count = live.size();
    for (size_t i = 0; i < count; ++i)
        if (live[i] && !live[i]->destroyRequested) {
            Component* c = live[i];
            Guarded(Where(*c, "pause"), [&] { c->OnPause(paused); });
        }
}

void Engine::Quit() { quitRequested = true; }

void Engine::NotifyQuit() {
    // The hooks run at most once per engine, however often this is called.
    if (quitNotified) return;
    quitNotified = true;
    const size_t count = live.size();
    for (size_t i = 0; i < count; ++i)
        if (live[i] && !live[i]->destroyRequested) {
            Component* c = live[i];
            Guarded(Where(*c, "quit"), [&] { c->OnQuit(); });
        }
}

std::uint64_t Engine::Run(std::uint64_t maxFrames) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    std::uint64_t frames = 0;
    // A `maxFrames` of 0 means no limit. The quit request is looked at between frames, so the
    // frame in which Quit is called still runs to its end.
    while (!quitRequested && (maxFrames == 0 || frames < maxFrames)) {
        // A positive fixed frame time replaces the clock, and each frame then advances by the same
        // amount however long it really took.
        double dt = settings.fixedFrameTime;
        if (dt <= 0) {
            auto now = Clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        Frame(dt);
        ++frames;
    }
    // Running out of `maxFrames` sends no quit hooks, so the caller can call Run again and go on.
    if (quitRequested) NotifyQuit();
    return frames;
}

} // namespace af
