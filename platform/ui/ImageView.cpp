/*
 * Gives an image its widget rectangle and guards changes to its fill amount.
 */
#include "ImageView.h"

#include "WidgetRect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace af {

void ImageView::OnCreate() { EnsureWidgetRect(GetObject()); }

void ImageView::SetFillAmount(float amount) {
    // Checked before clamping, so infinity keeps the old amount instead of becoming 1.
    if (!IsFinite(amount)) {
        Log::Error("image '" + GetObject().Name() + "': fill amount is not a number; kept " +
                   std::to_string(fillAmount));
        return;
    }
    fillAmount = Clamp01(amount);
}

} // namespace af
