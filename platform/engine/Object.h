#pragma once
// An object of a scene: a node of the transform tree carrying components. Objects are created
// and destroyed through the Engine; destruction takes effect at the end of the frame.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Component.h"
#include "Handle.h"
#include "Math.h"

namespace af {

class Engine;

class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Engine& GetEngine() const { return engine; }
    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    std::string tag;
    int layer = 0;

    // Activity: an object is active in the hierarchy when it and all its parents are active.
    bool IsActiveSelf() const { return activeSelf; }
    bool IsActive() const { return activeInHierarchy; }
    void SetActive(bool value);

    // Tree.
    Object* Parent() const { return parent; }
    const std::vector<Object*>& Children() const { return children; }
    Object* Root();
    // Keeps the world position and rotation when `keepWorld` is true.
    void SetParent(Object* newParent, bool keepWorld = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    Object* FindChild(std::string_view childName) const;  // direct children only
    bool IsChildOf(const Object* ancestor) const;

    // Transform: local values are relative to the parent.
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();

    // Inline: asked for many thousand times a frame, mostly of objects at the root.
    Vec3 Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }
    Quat Rotation() const { return parent ? parent->Rotation() * localRotation : localRotation; }
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetPositionAndRotation(const Vec3& world, const Quat& rotation);
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return Rotation().Inverse() * world; }
    void LookAt(const Vec3& worldTarget, const Vec3& up = Vec3::Up());
    void Rotate(const Vec3& eulerDegrees);  // in local space
    void Translate(const Vec3& delta) { SetPosition(Position() + delta); }

    // Components. Adding one runs its creation step at once, and its enable step if the
    // object is active.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components)
            if (!c->destroyRequested)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (!c->destroyRequested)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its parents.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->parent)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // This object first, then its descendants depth first; inactive ones only on request.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Object* child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& AllComponents() const { return components; }

    const std::weak_ptr<LifeToken>& Life() const { return life; }
    bool IsDestroyed() const { return destroyRequested; }
    bool KeptAcrossLoads() const { return keepAcrossLoads; }
    std::uint64_t Id() const { return id; }

private:
    friend class Engine;
    friend class Component;
    Object(Engine& engine, std::string name, std::uint64_t id);

    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (Object* child : children) child->CollectInChildren<T>(out, includeInactive);
    }

    Engine& engine;
    std::string name;
    std::uint64_t id;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool destroyRequested = false;
    bool destroyed = false;  // its destruction has run; the engine lets go of it at the frame's end
    bool keepAcrossLoads = false;
    Object* parent = nullptr;
    std::vector<Object*> children;
    std::vector<std::unique_ptr<Component>> components;
    std::shared_ptr<LifeToken> token = std::make_shared<LifeToken>();
    std::weak_ptr<LifeToken> life = token;
};

} // namespace af
