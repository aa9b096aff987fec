/*
 * Sorts SDL's pointer events between the canvases, two on-screen touch sticks and the game's input
 * layer. A press is offered to the canvases first, and the one that takes it is remembered in
 * owners by pointer number, so later moves and the release go to that same canvas. A finger no
 * canvas wants becomes a stick, which writes touch axes into the input actions and draws itself on
 * a canvas built at first use. Mouse events a canvas has claimed stop here, while finger and other
 * events still reach the SDL back end afterwards. Losing the window's focus lets go of everything
 * held.
 */
#include "game/app/window/PointerRouter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace app {
namespace {

constexpr const char* RingSprite = "play/stick-ring";
constexpr const char* KnobSprite = "play/stick-knob";
constexpr const char* StickNames[2] = {"DriveStick", "AimStick"};

// A disc (or a ring of the given inner share) with a soft edge, white on transparent, so the
// widget's colour tints it.
std::vector<std::uint8_t> Disc(int size, float inner) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
    const float c = (static_cast<float>(size) - 1) / 2, r = c;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c);
            // Alpha is the distance to the rim in pixels, capped at 1, so the edge fades over one
            // pixel: at size 128 the radius is 63.5, and a pixel 63 from the centre gets 0.5.
            float a = std::clamp(r - d, 0.0f, 1.0f);
            // Skipped for a full disc, because the same fade would dim its middle: at an even size
            // the four central pixels lie only about 0.7 from the centre.
            if (inner > 0) a *= std::clamp(d - inner * r, 0.0f, 1.0f);
            rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<std::uint8_t>(a * 255);
        }
    return rgba;
}

// Canvases that take pointers, the one drawn on top first.
std::vector<af::UiRoot*> ScreenCanvases(af::Engine& engine) {
    std::vector<af::UiRoot*> roots;
    for (af::UiRoot* r : engine.FindAll<af::UiRoot>())
        if (r->IsEnabled() && !r->worldSpace) roots.push_back(r);
    // Among equal orders the later one is drawn over the earlier.
    std::reverse(roots.begin(), roots.end());
    // The sort has to be stable to keep the reversed order among equals: A(0), C(5), B(0) is
    // reversed to B, C, A and ends as C, B, A.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const af::UiRoot* a, const af::UiRoot* b) { return a->sortOrder > b->sortOrder; });
    return roots;
}

} // namespace

PointerRouter::PointerRouter(af::Engine& e, af::SdlInput& s, af::InputSystem& i) : engine(e), sdl(s), input(i) {}

void PointerRouter::RegisterSprites(af::Renderer& renderer) {
    constexpr int size = 128;
    renderer.RegisterSprite(RingSprite, size, size, Disc(size, 0.86f));
    renderer.RegisterSprite(KnobSprite, size, size, Disc(size, 0));
    renderer.RegisterSprite(HudRingSprite, 256, 256, Disc(256, 0.84f));
    renderer.RegisterSprite(HudDiscSprite, 256, 256, Disc(256, 0));
}

// The canvases are gathered afresh for each press, so one just disabled or reordered is treated as
// it now stands. Null means no canvas took the press.
af::UiRoot* PointerRouter::OfferDown(float x, float y, int pointer) {
    for (af::UiRoot* root : ScreenCanvases(engine))
        if (root->PointerDown(x, y, pointer)) return root;
    return nullptr;
}

int PointerRouter::FingerPointer(SDL_FingerID finger) {
    auto [it, added] = fingers.try_emplace(finger, nextFinger);
    // Numbers run up to 1000000 and then start again at 1. A finger already known keeps its number
    // until it lifts or ReleaseAll forgets it.
    if (added) nextFinger = nextFinger % 1000000 + 1;
    return it->second;
}

// In the mouse cases a return means the event is used up, and a break passes it on to the input
// layer at the end.
void PointerRouter::Handle(const SDL_Event& e, int width, int height) {
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) return;  // the finger itself comes below
        if (e.button.button == SDL_BUTTON_LEFT) {
            if (af::UiRoot* root = OfferDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y), MousePointer)) {
                owners[MousePointer] = Owner{root, false};
                return;
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        if (e.button.button == SDL_BUTTON_LEFT) {
            auto it = owners.find(MousePointer);
            if (it != owners.end()) {
                af::UiRoot* root = it->second.canvas.Get();
                // Erased before the canvas is told, so the iterator is not needed once a widget's
                // own code has run.
                owners.erase(it);
                if (root) root->PointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y), MousePointer);
                // The release is swallowed even if the canvas is gone, since the input layer never
                // saw the press.
                return;
            }
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        if (auto it = owners.find(MousePointer); it != owners.end()) {
            if (af::UiRoot* root = it->second.canvas.Get())
                root->PointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), MousePointer);
            return;  // dragging on a widget does not turn the turret
        }
        break;
    case SDL_FINGERDOWN: {
        // SDL gives finger positions as shares of the window: 0.25 across a window 1280 wide is
        // pixel 320.
        const float x = e.tfinger.x * w, y = e.tfinger.y * h;
        const int pointer = FingerPointer(e.tfinger.fingerId);
        if (af::UiRoot* root = OfferDown(x, y, pointer)) {
            owners[pointer] = Owner{root, false};
        } else {
            const StickRole role = x < w / 2 ? StickRole::Drive : StickRole::Aim;
            // One finger per stick: a second one on the same half takes it over.
            for (auto it = sticks.begin(); it != sticks.end();)
                if (it->second.role == role) {
                    // The replaced finger loses both entries, so its later moves do nothing and
                    // its lift cannot zero the axes the new finger now holds.
                    owners.erase(it->first);
                    it = sticks.erase(it);
                } else {
                    ++it;
                }
            // The stick's centre is wherever the finger lands, so the first MoveStick below sends
            // no deflection.
            sticks[pointer] = Stick{role, {x, y, 0}};
            owners[pointer] = Owner{{}, true};
            MoveStick(sticks[pointer], x, y, h);
        }
        break;
    }
    case SDL_FINGERMOTION: {
        const float x = e.tfinger.x * w, y = e.tfinger.y * h;
        const int pointer = FingerPointer(e.tfinger.fingerId);
        // Sticks are looked up first, because a stick's finger has an owner entry too, with an
        // empty canvas.
        if (auto it = sticks.find(pointer); it != sticks.end()) {
            MoveStick(it->second, x, y, h);
        } else if (auto o = owners.find(pointer); o != owners.end()) {
            if (af::UiRoot* root = o->second.canvas.Get()) root->PointerMove(x, y, pointer);
        }
        break;
    }
    case SDL_FINGERUP: {
        const float x = e.tfinger.x * w, y = e.tfinger.y * h;
        const int pointer = FingerPointer(e.tfinger.fingerId);
        fingers.erase(e.tfinger.fingerId);
        PointerUp(pointer, x, y);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
        break;
    default:
        break;
    }
    sdl.Handle(e);
}

void PointerRouter::PointerUp(int pointer, float x, float y) {
    if (auto it = sticks.find(pointer); it != sticks.end()) {
        const StickRole role = it->second.role;
        sticks.erase(it);
        ReleaseStick(role);
    }
    if (auto o = owners.find(pointer); o != owners.end()) {
        af::UiRoot* root = o->second.canvas.Get();
        owners.erase(o);
        if (root) root->PointerUp(x, y, pointer);
    }
}

void PointerRouter::ReleaseAll() {
    // Widgets get a cancel here, not the PointerUp of an ordinary release.
    for (auto& [pointer, owner] : owners)
        if (af::UiRoot* root = owner.canvas.Get()) root->PointerCancel(pointer);
    owners.clear();
    sticks.clear();
    fingers.clear();
    ReleaseStick(StickRole::Drive);
    ReleaseStick(StickRole::Aim);
}

void PointerRouter::MoveStick(const Stick& stick, float x, float y, float screenHeight) {
    // The floor of 8 pixels also keeps the divisions below away from zero in a very low window.
    const float radius = std::max(StickRadiusShare * screenHeight, 8.0f);
    float dx = (x - stick.origin.x) / radius, dy = (y - stick.origin.y) / radius;
    const float length = std::hypot(dx, dy);
    // Beyond the ring only the direction counts: (1.2, 1.6) has length 2 and becomes (0.6, 0.8).
    if (length > 1) {
        dx /= length;
        dy /= length;
    }
    af::DriveActions& actions = input.Actions();
    if (stick.role == StickRole::Drive) {
        // Screen y grows downwards, so it is negated to make an upward push positive gas.
        actions.SetTouchAxis(af::DriveAxis::Gas, -dy);
        actions.SetTouchAxis(af::DriveAxis::Steering, dx);
    } else {
        actions.SetTouchAxis(af::DriveAxis::TurretTurn, dx);
        actions.SetTouchAxis(af::DriveAxis::GunElevation, -dy);
    }
    ShowStick(stick.role, true, stick.origin.x, stick.origin.y, stick.origin.x + dx * radius,
              stick.origin.y + dy * radius);
}

void PointerRouter::ReleaseStick(StickRole role) {
    af::DriveActions& actions = input.Actions();
    if (role == StickRole::Drive) {
        actions.SetTouchAxis(af::DriveAxis::Gas, 0);
        actions.SetTouchAxis(af::DriveAxis::Steering, 0);
    } else {
        actions.SetTouchAxis(af::DriveAxis::TurretTurn, 0);
        actions.SetTouchAxis(af::DriveAxis::GunElevation, 0);
    }
    ShowStick(role, false, 0, 0, 0, 0);
}

void PointerRouter::EnsureStickCanvas() {
    if (stickCanvas) return;
    af::Object* root = engine.CreateObject("TouchSticks");
    engine.KeepAcrossLoads(root);
    auto* ui = root->AddComponent<af::UiRoot>();
    ui->sortOrder = StickSortOrder;
    // One canvas unit per pixel: the sticks are placed where the fingers are.
    ui->scaleMode = af::CanvasScaleMode::ConstantPixels;
    // Children are made in the order drive ring, drive knob, aim ring, aim knob. ShowStick finds
    // them by that index, so keep the two in step.
    for (const char* name : StickNames) {
        af::Object* stick = engine.CreateObject(name, root);
        af::EnsureWidgetRect(*stick).SetFixed({0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
        stick->SetActive(false);
        auto* ring = stick->AddComponent<af::ImageView>();
        ring->sprite = RingSprite;
        ring->color = {1, 1, 1, 0.45f};
        af::Object* knob = engine.CreateObject("Knob", root);
        af::EnsureWidgetRect(*knob).SetFixed({0, 0}, {0.5f, 0.5f}, {0, 0}, {1, 1});
        knob->SetActive(false);
        auto* dot = knob->AddComponent<af::ImageView>();
        dot->sprite = KnobSprite;
        dot->color = {0.93f, 0.74f, 0.22f, 0.6f};
    }
    stickCanvas.Reset(ui);
}

void PointerRouter::ShowStick(StickRole role, bool shown, float ox, float oy, float kx, float ky) {
    // Hiding a stick that was never shown must not build the canvas, as ReleaseAll hides both even
    // when no finger has touched.
    if (!shown && !stickCanvas) return;
    EnsureStickCanvas();
    af::UiRoot* ui = stickCanvas.Get();
    if (!ui) return;
    const auto& children = ui->GetObject().Children();
    const size_t index = role == StickRole::Drive ? 0 : 2;  // ring, knob per stick
    if (children.size() < 4) return;
    af::Object* ring = children[index];
    af::Object* knob = children[index + 1];
    const float screenH = ui->ScreenSize().y;
    // Must stay the same formula as in MoveStick, or the knob's travel would no longer match the
    // drawn ring.
    const float radius = std::max(StickRadiusShare * screenH, 8.0f);
    ring->SetActive(shown);
    knob->SetActive(shown);
    if (!shown) return;
    af::WidgetRect& r = af::EnsureWidgetRect(*ring);
    r.position = ui->ScreenToCanvas(ox, oy);
    r.sizeDelta = {radius * 2, radius * 2};
    af::WidgetRect& k = af::EnsureWidgetRect(*knob);
    k.position = ui->ScreenToCanvas(kx, ky);
    // The knob is 40% of the ring's width: a radius of 100 gives a ring 200 wide and a knob 80
    // wide.
    k.sizeDelta = {radius * 0.8f, radius * 0.8f};
}

} // namespace app
