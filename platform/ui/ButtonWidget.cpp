#include "ButtonWidget.h"

#include "FadeGroup.h"
#include "WidgetRect.h"
#include "platform/engine/Object.h"

namespace af {

void ButtonWidget::OnCreate() { EnsureWidgetRect(GetObject()); }

bool GroupsAllowInteraction(const Object& object) {
    float alpha = 1;
    for (const Object* o = &object; o; o = o->Parent())
        for (FadeGroup* g : o->GetComponents<FadeGroup>()) {
            if (!g->IsEnabled()) continue;
            if (!g->interactable) return false;
            alpha *= g->Alpha();
        }
    return alpha > 0;
}

bool ButtonWidget::IsClickable() const {
    return interactable && IsActiveAndEnabled() && GroupsAllowInteraction(GetObject());
}

bool ButtonWidget::Click() {
    if (!IsClickable()) return false;
    onClick.Invoke();
    return true;
}

} // namespace af
