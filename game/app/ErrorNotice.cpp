/*
 * Builds a hidden band with a label on its own canvas and shows it when the engine reports an
 * error. Create wires the widgets, the component and the listener; Show fills the label, switches
 * the band on and starts the routine that switches it off again.
 */
#include "game/app/ErrorNotice.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

ErrorNotice* ErrorNotice::Create(af::Engine& engine) {
    af::Object* root = engine.CreateObject("ErrorNotice");
    engine.KeepAcrossLoads(root);
    auto* canvas = root->AddComponent<af::UiRoot>();
    canvas->sortOrder = SortOrder;
    canvas->SetReferenceResolution(1280, 720);
    canvas->SetMatch(1);
    af::Object* band = engine.CreateObject("Band", root);
    af::EnsureWidgetRect(*band).SetFixed({0.5f, 0}, {0.5f, 0}, {0, 8}, {1200, 46});
    band->AddComponent<af::ImageView>()->color = {0.45f, 0.05f, 0.04f, 0.88f};
    af::Object* text = engine.CreateObject("Text", band);
    af::EnsureWidgetRect(*text).SetStretch();
    auto* label = text->AddComponent<af::Label>();
    label->align = af::UiAlign::Center;
    label->SetFontSize(22);
    label->color = {1, 0.93f, 0.9f, 1};
    band->SetActive(false);

    auto* notice = root->AddComponent<ErrorNotice>();
    notice->line.Reset(label);
    // The listener holds a handle and tests it on each report, so it does not rely on the notice
    // still existing.
    af::Handle<ErrorNotice> handle(notice);
    engine.AddErrorListener([handle](const std::string& message) {
        if (ErrorNotice* n = handle.Get()) n->Show(message);
    });
    return notice;
}

void ErrorNotice::Show(const std::string& message) {
    af::Label* label = line.Get();
    if (!label) return;
    label->SetText(message);
    // The parent is the band, because Create puts the label directly under it; switching it hides
    // background and text together.
    label->GetObject().Parent()->SetActive(true);
    // Without this stop, reports at 0 s and 4 s would see the second hidden at 6 s, after only 2
    // s.
    StopRoutine(hide);
    hide = StartRoutine(HideLater(ShowSeconds));
}

std::string ErrorNotice::Shown() const {
    const af::Label* label = line.Get();
    return label && label->GetObject().IsActive() ? label->Text() : std::string();
}

af::Routine ErrorNotice::HideLater(float seconds) {
    co_await af::WaitRealtime(seconds);
    if (af::Label* label = line.Get()) label->GetObject().Parent()->SetActive(false);
}
