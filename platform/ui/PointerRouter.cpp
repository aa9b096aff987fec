/*
 * Decides whether a press belongs to a screen canvas or to the game, and keeps to that decision
 * until the release. The canvas that takes a press is stored in `owners` under the pointer id, and
 * later moves and the release follow that entry, not whatever lies under the pointer by then.
 * Touches first get a small id through `touchPointers`. Fingers no canvas took are recorded too,
 * with `ui` false, so that their moves reach the finger listener while Route still returns false.
 */
#include "PointerRouter.h"

#include <algorithm>
#include <vector>

#include "UiRoot.h"
#include "platform/engine/Engine.h"

namespace af {
namespace {

// Canvases that take pointers, the one drawn on top first.
std::vector<UiRoot*> ScreenCanvases(Engine& engine) {
    std::vector<UiRoot*> roots;
    for (UiRoot* r : engine.FindAll<UiRoot>())
        if (r->IsEnabled() && !r->worldSpace) roots.push_back(r);
    // Among equal orders the later one is drawn over the earlier.
    std::reverse(roots.begin(), roots.end());
    // The sort must be stable to keep the reversed order among equals: A, B and C found with
    // orders 0, 5 and 5 come out as C, B, A.
    std::stable_sort(roots.begin(), roots.end(), [](const UiRoot* a, const UiRoot* b) { return a->sortOrder > b->sortOrder; });
    return roots;
}

} // namespace

Object* PointerTarget(Engine& engine, float x, float y) {
    for (UiRoot* root : ScreenCanvases(engine))
        if (Object* hit = root->ObjectAt(x, y)) return hit;
    return nullptr;
}

UiRoot* PointerRouter::OfferDown(float x, float y, int pointer) {
    for (UiRoot* root : ScreenCanvases(engine))
        if (root->PointerDown(x, y, pointer)) return root;
    return nullptr;
}

int PointerRouter::FingerPointer(std::int64_t touch) {
    // A touch that is already mapped keeps its id; a new one takes `nextPointer`, which runs from
    // 1 to 1000000 and wraps to 1, so it cannot meet MousePointer.
    auto [it, added] = touchPointers.try_emplace(touch, nextPointer);
    if (added) nextPointer = nextPointer % 1000000 + 1;
    return it->second;
}

bool PointerRouter::Up(int pointer, float x, float y) {
    auto it = owners.find(pointer);
    if (it == owners.end()) return false;
    UiRoot* root = it->second.canvas.Get();
    const bool ui = it->second.ui;
    // The entry goes before the canvas is told, so a call back into the router during PointerUp
    // finds this press already finished.
    owners.erase(it);
    if (root) root->PointerUp(x, y, pointer);
    return ui;
}

bool PointerRouter::Route(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::MouseDown:
        if (e.mouseButton != MouseButton::Left) return false;
        if (UiRoot* root = OfferDown(e.x, e.y, MousePointer)) {
            owners[MousePointer] = Owner{root, true};
            return true;
        }
        return false;
    case T::MouseUp:
        return e.mouseButton == MouseButton::Left && Up(MousePointer, e.x, e.y);
    case T::MouseMove:
        if (auto it = owners.find(MousePointer); it != owners.end()) {
            if (UiRoot* root = it->second.canvas.Get()) root->PointerMove(e.x, e.y, MousePointer);
            // Still the UI's event when the canvas has gone, so a drag that began on a widget does
            // not turn into game input halfway.
            return true;
        }
        return false;
    case T::TouchDown: {
        const int pointer = FingerPointer(e.touch);
        if (UiRoot* root = OfferDown(e.x, e.y, pointer)) {
            owners[pointer] = Owner{root, true};
            return true;
        }
        // Replaces an earlier owner of this id and marks the finger as not the UI's.
        owners[pointer] = Owner{};
        if (fingers) fingers->FingerDown(pointer, e.x, e.y);
        return false;
    }
    case T::TouchMove: {
        auto mapped = touchPointers.find(e.touch);
        if (mapped == touchPointers.end()) return false;
        auto it = owners.find(mapped->second);
        if (it == owners.end()) return false;
        if (it->second.ui) {
            if (UiRoot* root = it->second.canvas.Get()) root->PointerMove(e.x, e.y, mapped->second);
            return true;
        }
        if (fingers) fingers->FingerMove(mapped->second, e.x, e.y);
        return false;
    }
    case T::TouchUp: {
        auto mapped = touchPointers.find(e.touch);
        if (mapped == touchPointers.end()) return false;
        const int pointer = mapped->second;
        touchPointers.erase(mapped);
        auto it = owners.find(pointer);
        // Read before Up, which erases the entry.
        const bool onUi = it != owners.end() && it->second.ui;
        if (!onUi && fingers) fingers->FingerUp(pointer);
        return Up(pointer, e.x, e.y);
    }
    case T::ReleaseAll:
        ReleaseAll();
        return false;  // the input layer lets go of its keys too
    default:
        return false;
    }
}

void PointerRouter::ReleaseAll() {
    // Presses are cancelled, not released, and the maps are emptied afterwards, so a late move or
    // release of one of them finds no owner.
    for (auto& [pointer, owner] : owners)
        if (UiRoot* root = owner.canvas.Get()) root->PointerCancel(pointer);
    owners.clear();
    touchPointers.clear();
    if (fingers) fingers->ReleaseFingers();
}

} // namespace af
