#include "game/battle/PopupInfo.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"

void PopupInfo::Show(const std::string& text, af::UiColor color) {
    Begin(text);
    fade = StartRoutine(Fade(color));
}

void PopupInfo::ShowTimeIndependent(const std::string& text) {
    Begin(text);
    fade = StartRoutine(FadeUnscaled());
}

void PopupInfo::ShowOn(PopupInfo* line, const std::string& text, af::UiColor color, bool timeIndependent) {
    if (!line) return;
    if (timeIndependent)
        line->ShowTimeIndependent(text);
    else
        line->Show(text, color);
}

void PopupInfo::Begin(const std::string& text) {
    GetObject().SetActive(true);
    StopRoutine(fade);
    fade = 0;
    if (label) label->SetText(text);
}

// The fade divides what is left of the display time by the fade time, so the text stays opaque
// until the last `flash_time` seconds; a fade time of 0 keeps it opaque to the end.
void PopupInfo::SetAlpha(af::UiColor color, float t) {
    if (!label) return;
    float alpha = flash_time > 0 ? t / flash_time : (t > 0 ? 1.0f : 0.0f);
    label->color = color.WithAlpha(af::Clamp01(alpha));
}

af::Routine PopupInfo::Fade(af::UiColor color) {
    if (label) label->color = color;
    float t = show_time;
    co_await af::Wait(show_time);
    for (;;) {
        t -= GetEngine().time.deltaTime;
        SetAlpha(color, t);
        if (t <= 0) break;
        co_await af::NextFrame();
    }
    GetObject().SetActive(false);
}

af::Routine PopupInfo::FadeUnscaled() {
    const af::UiColor white = af::UiColor::White();
    if (label) label->color = white;
    float t = show_time;
    co_await af::NextFrame();
    for (;;) {
        t -= GetEngine().time.unscaledDeltaTime;
        SetAlpha(white, t);
        if (t <= 0) break;
        co_await af::NextFrame();
    }
    GetObject().SetActive(false);
}
