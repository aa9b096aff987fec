#pragma once
// Fades and locks a whole subtree: popups fading in and out, a locked mission button drawn at
// half opacity. Alpha multiplies into everything below; groups inside groups multiply.
// A group that is not interactable, or whose alpha (with its parents') is 0, keeps the
// pointer from the buttons inside it — and, while it blocks input, from what lies beneath.
#include "platform/engine/Component.h"

namespace af {

class FadeGroup : public Component {
public:
    // 0..1; values outside are clamped, a non-finite value is refused with a logged error.
    float Alpha() const { return alpha; }
    void SetAlpha(float value);

    bool interactable = true;
    bool blocksInput = true;  // false: the pointer passes through the whole subtree

protected:
    void OnCreate() override;

private:
    float alpha = 1;
};

} // namespace af
