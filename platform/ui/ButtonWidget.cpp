/*
 * Decides whether a button may be clicked, from its own state and the fade groups above it, and
 * runs its handlers under the engine's guard.
 */
#include "ButtonWidget.h"

#include "FadeGroup.h"
#include "WidgetRect.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace af {

void ButtonWidget::OnCreate() { EnsureWidgetRect(GetObject()); }

bool GroupsAllowInteraction(const Object& object) {
    float alpha = 1;
    for (const Object* o = &object; o; o = o->Parent())
        for (FadeGroup* g : o->GetComponents<FadeGroup>()) {
            // A disabled group neither locks nor fades.
            if (!g->IsEnabled()) continue;
            if (!g->interactable) return false;
            // Alphas multiply, so a single zero anywhere up the chain blocks the click.
            alpha *= g->Alpha();
        }
    return alpha > 0;
}

bool ButtonWidget::IsClickable() const {
    return interactable && IsActiveAndEnabled() && GroupsAllowInteraction(GetObject());
}

bool ButtonWidget::Click() {
    if (!IsClickable()) return false;
    NotifyClick();
    return true;
}

void ButtonWidget::NotifyClick() {
    Engine& engine = GetEngine();
    const std::string what = "the button '" + GetObject().Name() + "'";
    onClick.InvokeEach([&](auto&& call) { engine.Guarded(what, call); });
}

} // namespace af
