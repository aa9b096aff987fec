/*
 * Gives a fade group its widget rectangle and guards changes to its alpha.
 */
#include "FadeGroup.h"

#include "WidgetRect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace af {

void FadeGroup::OnCreate() { EnsureWidgetRect(GetObject()); }

void FadeGroup::SetAlpha(float value) {
    if (!IsFinite(value)) {
        Log::Error("fade group '" + GetObject().Name() + "': alpha is not a number; kept " +
                   std::to_string(alpha));
        return;
    }
    // 1.7 is stored as 1, but infinity was already refused above.
    alpha = Clamp01(value);
}

} // namespace af
