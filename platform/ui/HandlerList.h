#pragma once
// A list of handlers for a widget event (a click, a new slider value). Handlers may add or
// remove handlers, or hide their own widget, while the list runs: one removed during a run is
// not called afterwards, one added during a run waits for the next.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace af {

template <typename... Args>
class HandlerList {
public:
    using Fn = std::function<void(Args...)>;
    using Id = std::uint64_t;  // 0 is never a valid id

    Id Add(Fn fn) {
        if (!fn) return 0;
        entries.push_back(std::make_shared<Entry>(Entry{++lastId, std::move(fn), false}));
        return lastId;
    }
    bool Remove(Id id) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries.erase(it);
                return true;
            }
        return false;
    }
    void Clear() {
        for (auto& e : entries) e->removed = true;
        entries.clear();
    }
    size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }

    void Invoke(Args... args) const {
        auto snapshot = entries;
        for (auto& e : snapshot)
            if (!e->removed) e->fn(args...);
    }
    // The same, each handler run through `guard(call)`, so one handler's failure (reported by
    // the guard) does not keep the others from running.
    template <typename Guard>
    void InvokeEach(Guard&& guard, Args... args) const {
        auto snapshot = entries;
        for (auto& e : snapshot)
            if (!e->removed) guard([&] { e->fn(args...); });
    }

private:
    struct Entry {
        Id id;
        Fn fn;
        bool removed;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    Id lastId = 0;
};

} // namespace af
