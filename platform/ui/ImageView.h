#pragma once
// A coloured rectangle or a picture: health bars (a horizontal fill coloured by band), the
// target marker, popup backgrounds, reload rings (radial fill).
#include <string>

#include "DrawList.h"
#include "platform/engine/Component.h"

namespace af {

class ImageView : public Component {
public:
    UiColor color = UiColor::White();
    std::string sprite;  // asset key of the picture; empty draws a plain rectangle
    bool preserveAspect = false;

    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;  // radial fills only

    // 0..1; values outside are clamped, a non-finite value is refused with a logged error.
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float amount);

    // Turns the picture clockwise by this many degrees about its centre when drawn (a wheel of
    // fortune). Drawing only: the rectangle, its children and pointer hits do not turn.
    float rotation = 0;

    // Takes pointers that would otherwise reach widgets beneath it (a popup's backdrop).
    bool blocksPointer = false;

protected:
    void OnCreate() override;

private:
    float fillAmount = 1;
};

} // namespace af
