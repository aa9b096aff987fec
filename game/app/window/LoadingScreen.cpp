#include "game/app/window/LoadingScreen.h"

#include <algorithm>
#include <functional>
#include <iterator>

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

// Tips for the loading screen: the controls a new player would not find alone.
const char* const Tips[] = {
    "The mouse aims: the turret and the gun follow at their own speeds",
    "Hold the right mouse button, or press Shift, for the gunner's sight; the wheel zooms",
    "The ring shows where a shell fired now would land; fire when it sits on the cross",
    "Red arrows at the edge point to enemies that have seen you",
    "AP shells hit harder: press 2 while you have some",
};

std::string TipFor(const std::string& title) {
    return std::string("Tip: ") + Tips[std::hash<std::string>{}(title) % std::size(Tips)];
}

} // namespace

LoadingScreen::LoadingScreen(af::Engine& e, const std::string& title) : engine(e) {
    af::Object* root = engine.CreateObject("LoadingScreen");
    engine.KeepAcrossLoads(root);
    auto* ui = root->AddComponent<af::UiRoot>();
    ui->sortOrder = SortOrder;
    ui->SetMatch(1);
    ui->SetMinScale(0.75f);  // as the HUD: readable on a phone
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
    // A thin rule under the title and a word of advice at the bottom, one per battle.
    Place(engine, root, "Rule", {0, -78}, {360, 3})->AddComponent<af::ImageView>()->color = Accent.WithAlpha(0.7f);
    auto* tip = Place(engine, root, "Tip", {0, 190}, {1000, 40})->AddComponent<af::Label>(TipFor(title));
    tip->SetFontSize(20);
    tip->align = af::UiAlign::Center;
    tip->color = {0.62f, 0.66f, 0.58f, 1};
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
