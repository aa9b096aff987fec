#include "game/app/window/LoadingScreen.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace app {
namespace {

constexpr af::UiVec2 Center{0.5f, 0.5f};
constexpr af::UiColor Accent{0.93f, 0.74f, 0.22f, 1};

af::Object* Place(af::Engine& engine, af::Object* parent, const char* name, af::UiVec2 offset, af::UiVec2 size) {
    af::Object* o = engine.CreateObject(name, parent);
    af::EnsureWidgetRect(*o).SetFixed(Center, Center, offset, size);
    return o;
}

} // namespace

LoadingScreen::LoadingScreen(af::Engine& e, const std::string& title) : engine(e) {
    af::Object* root = engine.CreateObject("LoadingScreen");
    engine.KeepAcrossLoads(root);
    auto* ui = root->AddComponent<af::UiRoot>();
    ui->sortOrder = SortOrder;
    ui->SetMatch(1);
    auto* back = root->AddComponent<af::ImageView>();
    back->color = {0.05f, 0.07f, 0.05f, 1};
    back->blocksPointer = true;

    // Every line centred in its box, the box centred on the screen.
    auto* name = Place(engine, root, "Title", {0, -120}, {900, 90})->AddComponent<af::Label>("<b>ARMORFALL</b>");
    name->markup = true;
    name->SetFontSize(64);
    name->color = Accent;
    name->align = af::UiAlign::Center;
    auto* map = Place(engine, root, "Map", {0, -40}, {900, 50})->AddComponent<af::Label>(title);
    map->SetFontSize(32);
    map->align = af::UiAlign::Center;

    const af::UiVec2 bar{640, 26};
    Place(engine, root, "BarFrame", {0, 40}, {bar.x + 8, bar.y + 8})->AddComponent<af::ImageView>()->color =
        {0.55f, 0.55f, 0.5f, 1};
    Place(engine, root, "BarBack", {0, 40}, bar)->AddComponent<af::ImageView>()->color = {0.02f, 0.02f, 0.02f, 1};
    auto* barFill = Place(engine, root, "BarFill", {0, 40}, bar)->AddComponent<af::ImageView>();
    barFill->color = Accent;
    barFill->fillMethod = af::FillMethod::Horizontal;
    barFill->SetFillAmount(0);
    fill.Reset(barFill);

    auto* label = Place(engine, root, "Step", {0, 100}, {900, 44})->AddComponent<af::Label>("");
    label->SetFontSize(26);
    label->align = af::UiAlign::Center;
    label->color = {0.85f, 0.88f, 0.8f, 1};
    stepLabel.Reset(label);
    canvas.Reset(root);
}

LoadingScreen::~LoadingScreen() {
    if (af::Object* root = canvas.Get()) engine.Destroy(root);
}

void LoadingScreen::Show(const std::string& text, float share, af::Renderer* renderer) {
    step = text;
    fraction = std::clamp(share, 0.0f, 1.0f);
    if (af::ImageView* f = fill.Get()) f->SetFillAmount(fraction);
    if (af::Label* l = stepLabel.Get()) l->SetText(text);
    if (!renderer) return;
    // Keeps the window answering its system (a close request still counts) while we work.
    renderer->FrameStart(engine);
    renderer->FrameEnd(engine);
    renderer->Present();  // now, not after the step it announces
}

} // namespace app
