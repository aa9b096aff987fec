#pragma once
// Helps a first-time player find the control each lesson needs: the fire button (with its
// reload ring) breathes while a lesson asks for a shot, the repair button while the lesson
// asks for a repair, until the player has done it. It also keeps the message line's dark
// backdrop fading with its text. Looks only: it reads the running TutorialManager and changes
// nothing but the HUD's scale and tint. On the tutorial's canvas.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class ImageView;
class Label;
class Object;
}

class LessonHints : public af::Component {
public:
    std::vector<af::Handle<af::Object>> fire;    // the fire button and its ring
    std::vector<af::Handle<af::Object>> repair;  // the repair button
    af::Handle<af::ImageView> messageBack;
    af::Handle<af::Label> messageLabel;

    static constexpr float PulseSeconds = 1.2f;  // one breath
    static constexpr float PulseScale = 0.08f;   // how much larger at its fullest
    static constexpr float BackAlpha = 0.6f;     // the backdrop's alpha under an opaque text

protected:
    void OnFrame() override;

private:
    static void Scale(const std::vector<af::Handle<af::Object>>& objects, float scale);
    float phase = 0;
};
