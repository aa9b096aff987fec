#pragma once
// A reference to an object or component that may be destroyed: it turns empty once its target
// is gone, so a target tank or a networked view can be held across frames safely.
#include <memory>
#include <ranges>
#include <vector>

namespace af {

// Every object and component owns one of these; handles watch it.
struct LifeToken {};

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { Reset(target); }
    template <typename U>
    Handle(const Handle<U>& other) : ptr(other.Get()), life(other.Token()) {}

    void Reset(T* target = nullptr) {
        ptr = target;
        life = target ? target->Life() : std::weak_ptr<LifeToken>{};
    }

    T* Get() const { return life.expired() ? nullptr : ptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    const std::weak_ptr<LifeToken>& Token() const { return life; }

private:
    T* ptr = nullptr;
    std::weak_ptr<LifeToken> life;
};

// The targets of a list of handles, in order, a gone one as null: `for (T* t : Targets(list))`.
template <typename T>
auto Targets(const std::vector<Handle<T>>& list) {
    return list | std::views::transform([](const Handle<T>& h) { return h.Get(); });
}

} // namespace af
