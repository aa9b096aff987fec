#pragma once
// The battle's message line ("FIGHT!", a mission's opening text, "ENEMY DETECTED"): shows a text,
// holds it, and fades it out. A new message replaces the one on screen at once. Show runs on
// game time and so stands still while the battle is frozen; ShowTimeIndependent runs on real
// time for messages over a frozen screen. The component's object is the line: it is active
// only while a message is up.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/ui/UiTypes.h"

namespace af {
class Label;
}

class PopupInfo : public af::Component {
public:
    af::Label* label = nullptr;
    float show_time = 2;   // seconds
    float flash_time = 1;  // seconds of the fade at the end

    void Show(const std::string& text, af::UiColor color);
    void ShowTimeIndependent(const std::string& text);
    // A hub's ShowPopupInfo: on real time (white) when `timeIndependent`, else on game time in
    // `color`; nothing without a line.
    static void ShowOn(PopupInfo* line, const std::string& text, af::UiColor color, bool timeIndependent);

private:
    void Begin(const std::string& text);
    void SetAlpha(af::UiColor color, float t);
    af::Routine Fade(af::UiColor color);
    af::Routine FadeUnscaled();

    af::RoutineHandle fade = 0;
};
