/*
 * Lays out a tree of widget objects, lists what to draw for it and routes pointers to its buttons
 * and sliders. Drawing, hit testing and slider drags run UpdateLayout first, which writes
 * rectangles into the WidgetRects that the later steps read. The drawing and target walks both go
 * parent first, then children in sibling order, so a later entry lies on top and hit testing reads
 * its list backwards. Between pointer events the canvas keeps one press per pointer id, matched by
 * a count on the pressed button, so each way a press can end goes through Release.
 */
#include "UiRoot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ButtonWidget.h"
#include "FadeGroup.h"
#include "ImageView.h"
#include "Label.h"
#include "LayoutGroup.h"
#include "Slider.h"
#include "WidgetRect.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace af {

// Canvas units of a widget's local space to screen pixels: a scale per axis and an offset.
// Widgets do not rotate, so this is all a subtree's transform needs.
struct UiAffine {
    float sx = 1, sy = 1, tx = 0, ty = 0;

    // A negative scale swaps the edges, so they are sorted again to keep the size from going
    // negative: with sx -1 and tx 100, a box at x 10 of width 20 maps to 90 and 70 and becomes x
    // 70, width 20.
    UiBox Apply(const UiBox& b) const {
        float x0 = b.x * sx + tx, x1 = b.Right() * sx + tx;
        float y0 = b.y * sy + ty, y1 = b.Bottom() * sy + ty;
        return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    }
    // This transform after scaling by (kx, ky) about `pivot`.
    UiAffine ScaledAbout(UiVec2 pivot, float kx, float ky) const {
        // The offset is chosen so that the pivot stays where it was. With sx 2, tx 0, pivot 50 and
        // kx 0.5 the new scale is 1 and the new offset 50, so 50 still maps to 100.
        return {sx * kx, sy * ky, sx * pivot.x * (1 - kx) + tx, sy * pivot.y * (1 - ky) + ty};
    }
};

namespace {
bool FiniteBox(const UiBox& b) {
    return IsFinite(b.x) && IsFinite(b.y) && IsFinite(b.w) && IsFinite(b.h);
}
} // namespace

// Gives the root a place to store its rectangles; its anchors are not consulted, since LayoutNode
// hands the root the whole canvas.
void UiRoot::OnCreate() { EnsureWidgetRect(GetObject()); }

// Gives every held button its count back. Clearing the map alone would leave pressedBy raised, as
// a later up finds no press to release.
void UiRoot::OnDisable() {
    for (auto& [id, press] : presses) Release(press);
    presses.clear();
}

bool UiRoot::SetReferenceResolution(float w, float h) {
    // Both values are divisors in ScaleFor and CanvasToWorld. A refusal leaves the former
    // resolution in force.
    if (!IsFinite(w) || !IsFinite(h) || w <= 0 || h <= 0) {
        Log::Error("canvas '" + GetObject().Name() + "': reference resolution " + std::to_string(w) +
                   "x" + std::to_string(h) + " refused (both must be positive)");
        return false;
    }
    reference = {w, h};
    return true;
}

void UiRoot::SetMatch(float value) {
    // Infinity is refused as well, not clamped to an end of the range.
    if (!IsFinite(value)) {
        Log::Error("canvas '" + GetObject().Name() + "': match is not a number; kept " +
                   std::to_string(match));
        return;
    }
    match = Clamp01(value);
}

bool UiRoot::SetConstantScale(float value) {
    // Zero is refused because CanvasSizeFor and ScreenToCanvas divide by the scale.
    if (!IsFinite(value) || value <= 0) {
        Log::Error("canvas '" + GetObject().Name() + "': constant scale " + std::to_string(value) +
                   " refused (must be positive)");
        return false;
    }
    constantScale = value;
    return true;
}

bool UiRoot::SetMinScale(float value) {
    if (!IsFinite(value) || value < 0) {
        Log::Error("canvas '" + GetObject().Name() + "': least scale " + std::to_string(value) +
                   " refused (must be 0 or above)");
        return false;
    }
    minScale = value;
    return true;
}

float UiRoot::ScaleFor(float w, float h) const {
    // Written as a negated comparison so that NaN also falls back to 1.
    if (!(w > 0) || !(h > 0)) return 1;
    // For a 1280x720 reference on a 2560x720 screen the ratios are 2 and 1: Expand gives 1, Shrink
    // 2, and a match of 0.5 gives 2^0.5, about 1.41.
    float rw = w / reference.x, rh = h / reference.y;
    switch (scaleMode) {
    case CanvasScaleMode::ConstantPixels: return constantScale;
    case CanvasScaleMode::Expand: return std::max(std::min(rw, rh), minScale);
    case CanvasScaleMode::Shrink: return std::max(std::max(rw, rh), minScale);
    case CanvasScaleMode::MatchWidthOrHeight: break;
    }
    // Blending in log space treats doubling the width and halving it alike.
    return std::max(std::exp2(std::log2(rw) * (1 - match) + std::log2(rh) * match), minScale);
}

UiVec2 UiRoot::CanvasSizeFor(float w, float h) const {
    // A world canvas spans its reference resolution whatever the screen size.
    if (worldSpace) return reference;
    float s = ScaleFor(w, h);
    return {w / s, h / s};
}

bool UiRoot::ValidScreen(float w, float h, const char* what) const {
    if (IsFinite(w) && IsFinite(h) && w > 0 && h > 0) return true;
    Log::Error(std::string("canvas '") + GetObject().Name() + "': " + what + " with screen size " +
               std::to_string(w) + "x" + std::to_string(h) + " refused");
    return false;
}

bool UiRoot::SetScreenSize(float w, float h) {
    // A refused size changes nothing, so pointer events go on using the last good one.
    if (!ValidScreen(w, h, "set screen size")) return false;
    screenW = w;
    screenH = h;
    return true;
}

UiVec2 UiRoot::ScreenToCanvas(float x, float y) const {
    float s = CanvasScale();
    return {x / s, y / s};
}

Vec3 UiRoot::CanvasToWorld(UiVec2 p) const {
    // The canvas centre lands on the object's origin, and y flips because canvas y grows
    // downwards. With the default 1280x720 and 2 x 0.5 metres, canvas (0, 0) becomes local (-1,
    // 0.25, 0).
    Vec3 local{(p.x / reference.x - 0.5f) * worldSize.x, (0.5f - p.y / reference.y) * worldSize.y, 0};
    return GetObject().TransformPoint(local);
}

bool UiRoot::IsNestedRoot(const Object& o) const {
    // The walks start at this object, so it must not count as nested or they would stop at once.
    if (&o == &GetObject()) return false;
    auto* other = o.GetComponent<UiRoot>();
    return other != nullptr;
}

void UiRoot::UpdateLayout() {
    float s = CanvasScale();
    UiVec2 size = CanvasSizeFor(screenW, screenH);
    // Layout runs in canvas units and this transform turns them into pixels. For a world canvas
    // the scale is 1, so its "screen" rectangles stay in canvas units until they are projected.
    UiAffine xf{s, s, 0, 0};
    LayoutNode(GetObject(), UiBox{0, 0, size.x, size.y}, xf, nullptr, true);
}

// Finds the object's box in its parent's unscaled space, stores the transformed result, then
// passes the unscaled box and the transform on to the children. Inactive objects are laid out too.
void UiRoot::LayoutNode(Object& o, const UiBox& parentLocal, const UiAffine& parentXf,
                        const UiBox* driven, bool isRoot) {
    // A nested root lays out its own subtree at its own scale; going on would overwrite those
    // rectangles with this canvas's.
    if (!isRoot && IsNestedRoot(o)) return;
    WidgetRect* r = o.GetComponent<WidgetRect>();
    // The box comes from the first that applies: the whole canvas for the root, the container's
    // box, the widget's own anchors, or the parent's box when there is no WidgetRect.
    UiBox local = isRoot ? parentLocal : driven ? *driven : r ? r->Resolve(parentLocal) : parentLocal;
    if (!FiniteBox(local)) {
        // Once per widget: layout runs every frame.
        if (r && !r->reportedBadRect)
            Log::Error("widget '" + o.Name() + "': its rectangle is not finite; drawn empty");
        if (r) r->reportedBadRect = true;
        // The children are then laid out inside an empty box at the origin, which keeps the bad
        // numbers from spreading down the tree.
        local = {};
    } else if (r) {
        // A good rectangle rearms the report, so a later failure is logged again.
        r->reportedBadRect = false;
    }
    UiAffine xf = parentXf;
    // The root's own scale places a world canvas; it is not a widget scale.
    if (!isRoot && (o.localScale.x != 1 || o.localScale.y != 1)) {
        UiVec2 pivot = r ? r->pivot : UiVec2{0.5f, 0.5f};
        UiVec2 at{local.x + local.w * pivot.x, local.y + local.h * pivot.y};
        // Children receive this transform, so nested scales multiply: 0.5 inside 0.5 draws at a
        // quarter.
        xf = parentXf.ScaledAbout(at, o.localScale.x, o.localScale.y);
    }
    if (r) {
        r->screenRect = xf.Apply(local);
        float s = CanvasScale();
        // Dividing by the canvas scale alone keeps the widget scales in the canvas rectangle.
        r->canvasRect = {r->screenRect.x / s, r->screenRect.y / s, r->screenRect.w / s,
                         r->screenRect.h / s};
    }

    std::vector<Object*> placed;
    std::vector<UiBox> boxes;
    // The group's boxes pair with its placed children by index. A child it did not place gets no
    // box and falls back to its own anchors.
    if (auto* group = o.GetComponent<LayoutGroup>(); group && group->IsEnabled()) {
        placed = group->PlacedChildren();
        boxes = group->Arrange(local);
    }
    const auto& children = o.Children();
    for (size_t i = 0; i < children.size(); ++i) {
        Object* child = children[i];
        const UiBox* childBox = nullptr;
        for (size_t k = 0; k < placed.size() && k < boxes.size(); ++k)
            if (placed[k] == child) childBox = &boxes[k];
        LayoutNode(*child, local, xf, childBox, false);
    }
}

std::vector<UiDrawCommand> UiRoot::BuildDrawList(float w, float h) {
    std::vector<UiDrawCommand> out;
    // The size is stored before the active check, so a hidden canvas still learns of a resized
    // window. A world canvas skips this, and its list comes out in canvas units.
    if (!worldSpace && !SetScreenSize(w, h)) return out;
    if (!IsActiveAndEnabled()) return out;
    UpdateLayout();
    DrawNode(GetObject(), 1.0f, out);
    return out;
}

std::vector<UiDrawCommand> UiRoot::BuildDrawList(float w, float h, const WorldToClip& toClip) {
    if (!worldSpace) return BuildDrawList(w, h);
    if (!ValidScreen(w, h, "projected draw list")) return {};
    if (!toClip) {
        Log::Error("canvas '" + GetObject().Name() + "': projected draw list without a camera");
        return {};
    }
    std::vector<UiDrawCommand> local = BuildDrawList(w, h);
    std::vector<UiDrawCommand> out;
    out.reserve(local.size());
    for (UiDrawCommand& c : local) {
        // All four corners are needed, since a turned canvas projects to a slanted shape; the
        // command gets the upright box around it.
        std::array<UiVec2, 4> corners{{{c.rect.x, c.rect.y},
                                       {c.rect.Right(), c.rect.y},
                                       {c.rect.x, c.rect.Bottom()},
                                       {c.rect.Right(), c.rect.Bottom()}}};
        // The bounds start inside out, so the first corner sets all of them.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool visible = true;
        for (const UiVec2& corner : corners) {
            ScreenPoint p = ProjectToScreen(CanvasToWorld(corner), toClip, w, h);
            if (!p.inFront) {
                visible = false;
                break;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        if (!visible) continue;
        UiBox screen{x0, y0, x1 - x0, y1 - y0};
        // Text shrinks with distance as the rectangle does.
        float factor = c.rect.h > 0 ? screen.h / c.rect.h : c.rect.w > 0 ? screen.w / c.rect.w : 0;
        // Replaced only now, because the factor above needs the height before projection. A box 72
        // high that projects to 36 gives 0.5, so a font of 20 becomes 10.
        c.rect = screen;
        c.fontPixels *= factor;
        c.minFontPixels *= factor;
        out.push_back(std::move(c));
    }
    return out;
}

// Appends the object's image, then its label, then its children, so each covers the one before. An
// inactive or fully faded object drops its whole subtree.
void UiRoot::DrawNode(Object& o, float alpha, std::vector<UiDrawCommand>& out) const {
    if (!o.IsActive() || o.IsDestroyed() || IsNestedRoot(o)) return;
    // Fades multiply down the tree: a group at 0.5 under another at 0.5 leaves 0.25.
    for (FadeGroup* g : o.GetComponents<FadeGroup>())
        if (g->IsEnabled()) alpha *= g->Alpha();
    if (alpha <= 0) return;

    WidgetRect* r = o.GetComponent<WidgetRect>();
    // Without a WidgetRect neither image nor label is drawn, but the children are still visited.
    UiBox rect = r ? r->ScreenRect() : UiBox{};
    float s = CanvasScale();

    if (auto* image = o.GetComponent<ImageView>(); image && image->IsEnabled() && r) {
        UiColor colour = image->color;
        if (auto* button = o.GetComponent<ButtonWidget>(); button && button->IsEnabled()) {
            // The disabled tint is chosen first, so a button that cannot be clicked does not look
            // pressed.
            colour = colour * (!button->IsClickable() ? button->disabledTint
                               : button->IsPressed()  ? button->pressedTint
                                                      : button->normalTint);
        }
        // The command's colour already contains the inherited alpha, which c.alpha also carries on
        // its own.
        colour.a *= alpha;
        // The fill amount counts only when a fill method is set; a plain image is drawn whatever
        // the amount.
        bool emptyFill = image->fillMethod != FillMethod::None && image->FillAmount() <= 0;
        if (colour.a > 0 && !emptyFill) {
            UiDrawCommand c;
            c.kind = UiDrawKind::Image;
            c.rect = rect;
            c.alpha = alpha;
            c.color = colour;
            c.sprite = image->sprite;
            c.fillMethod = image->fillMethod;
            c.fillOrigin = image->fillOrigin;
            c.fillAmount = image->FillAmount();
            c.fillClockwise = image->fillClockwise;
            c.preserveAspect = image->preserveAspect;
            c.rotation = std::isfinite(image->rotation) ? image->rotation : 0.0f;
            c.source = &o;
            out.push_back(std::move(c));
        }
    }

    if (auto* label = o.GetComponent<Label>(); label && label->IsEnabled() && r) {
        // This is a copy, so fading the runs leaves the label unchanged. Visibility is judged by
        // run because each has its own colour.
        std::vector<UiTextRun> runs = label->Runs();
        bool anyVisible = false;
        for (UiTextRun& run : runs) {
            run.color.a *= alpha;
            anyVisible = anyVisible || run.color.a > 0;
        }
        if (anyVisible) {
            UiDrawCommand c;
            c.kind = UiDrawKind::Text;
            c.rect = rect;
            c.alpha = alpha;
            c.color = label->color.WithAlpha(label->color.a * alpha);
            c.runs = std::move(runs);
            // Font sizes are in canvas units while the rectangle is in pixels, hence the canvas
            // scale.
            c.fontPixels = label->FontSize() * s;
            c.align = label->align;
            c.wrap = label->wrap;
            c.bestFit = label->bestFit;
            // The least size is capped at the font size: a label of 12 with a minimum of 16 uses
            // 12.
            c.minFontPixels = std::min(label->minFontSize, label->FontSize()) * s;
            c.source = &o;
            out.push_back(std::move(c));
        }
    }

    const auto& children = o.Children();
    for (size_t i = 0; i < children.size(); ++i) DrawNode(*children[i], alpha, out);
}

// Lists what can catch a pointer, in the same order as DrawNode, so that the last match is the one
// drawn on top.
void UiRoot::CollectTargets(Object& o, float alpha, bool interactable,
                            std::vector<Target>& out) const {
    if (!o.IsActive() || o.IsDestroyed() || IsNestedRoot(o)) return;
    for (FadeGroup* g : o.GetComponents<FadeGroup>()) {
        if (!g->IsEnabled()) continue;
        // Drops the whole subtree, so pointers pass through to whatever lies below. A group that
        // is merely not interactable keeps its targets, which then catch pointers without
        // reacting.
        if (!g->blocksInput) return;
        alpha *= g->Alpha();
        interactable = interactable && g->interactable;
    }
    bool usable = interactable && alpha > 0;
    auto* button = o.GetComponent<ButtonWidget>();
    if (button && !button->IsEnabled()) button = nullptr;
    auto* slider = o.GetComponent<Slider>();
    if (slider && !slider->IsEnabled()) slider = nullptr;
    auto* image = o.GetComponent<ImageView>();
    bool blocker = image && image->IsEnabled() && image->blocksPointer;
    if (button || slider || blocker) {
        bool clickable = usable && ((button && button->interactable) || (slider && slider->interactable));
        out.push_back({&o, button, slider, clickable});
    }
    const auto& children = o.Children();
    for (size_t i = 0; i < children.size(); ++i) CollectTargets(*children[i], alpha, interactable, out);
}

// The result points into `targets` and is valid only while that vector lives unchanged.
const UiRoot::Target* UiRoot::Hit(const std::vector<Target>& targets, float x, float y) const {
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        auto* r = it->object->GetComponent<WidgetRect>();
        if (r && r->ScreenRect().Contains(x, y)) return &*it;
    }
    return nullptr;
}

void UiRoot::Release(Press& press) {
    ButtonWidget* b = press.button.Get();
    // A different epoch means the button's count no longer includes this press, so lowering it
    // would take away another pointer's.
    if (b && b->pressEpoch == press.buttonEpoch) b->pressedBy = std::max(0, b->pressedBy - 1);
    // Emptying the press makes a second Release harmless.
    press = {};
}

Object* UiRoot::ObjectAt(float x, float y) {
    if (worldSpace || !IsActiveAndEnabled() || !IsFinite(x) || !IsFinite(y)) return nullptr;
    UpdateLayout();
    std::vector<Target> targets;
    CollectTargets(GetObject(), 1.0f, true, targets);
    const Target* hit = Hit(targets, x, y);
    return hit ? hit->object : nullptr;
}

bool UiRoot::PointerDown(float x, float y, int pointerId) {
    // World canvases (armour bars) are looked at, not touched.
    if (worldSpace || !IsActiveAndEnabled()) return false;
    if (!IsFinite(x) || !IsFinite(y)) {
        Log::Error("canvas '" + GetObject().Name() + "': pointer position is not a number");
        return false;
    }
    // A down without an up for the same id (a lost event) starts over.
    if (auto it = presses.find(pointerId); it != presses.end()) {
        Release(it->second);
        presses.erase(it);
    }
    UpdateLayout();
    std::vector<Target> targets;
    CollectTargets(GetObject(), 1.0f, true, targets);
    const Target* hit = Hit(targets, x, y);
    if (!hit) return false;
    // The pointer is taken but no press is stored, so moves with this id return false.
    if (!hit->clickable) return true;

    Press press;
    // The target may be clickable through its slider alone, so button and slider are each checked
    // again.
    if (hit->button && hit->button->interactable) {
        press.button = hit->button;
        press.buttonEpoch = hit->button->pressEpoch;
        ++hit->button->pressedBy;
    }
    Slider* slider = hit->slider && hit->slider->interactable ? hit->slider : nullptr;
    if (slider) press.slider = slider;
    // Stored before the slider changes; the slider then jumps to the pointer at once, without
    // waiting for a move.
    presses[pointerId] = press;
    if (slider)
        slider->SetValue(slider->ValueAt(slider->GetObject().GetComponent<WidgetRect>()->ScreenRect(), x, y));
    return true;
}

bool UiRoot::PointerMove(float x, float y, int pointerId) {
    auto it = presses.find(pointerId);
    if (it == presses.end()) return false;
    // A bad position leaves the value alone, but the pointer still counts as held.
    if (!IsFinite(x) || !IsFinite(y)) return true;
    Slider* slider = it->second.slider.Get();
    // There is no hit test here, so a drag goes on following the pointer outside the slider.
    if (slider && slider->IsClickable()) {
        UpdateLayout();
        slider->SetValue(slider->ValueAt(slider->GetObject().GetComponent<WidgetRect>()->ScreenRect(), x, y));
    }
    return true;
}

// Ends the press before any early return, so a disabled canvas or a bad position cannot leave the
// button held down.
bool UiRoot::PointerUp(float x, float y, int pointerId) {
    Press press;
    bool held = false;
    if (auto it = presses.find(pointerId); it != presses.end()) {
        // Copied first, because Release empties the stored press.
        press = it->second;
        held = true;
        Release(it->second);
        presses.erase(it);
    }
    ButtonWidget* pressed = press.button.Get();
    // The button's epoch moved on while the pointer was down, so this press may no longer click.
    if (pressed && pressed->pressEpoch != press.buttonEpoch) pressed = nullptr;
    if (worldSpace || !IsActiveAndEnabled()) return held;
    if (!IsFinite(x) || !IsFinite(y)) {
        Log::Error("canvas '" + GetObject().Name() + "': pointer position is not a number");
        return held;
    }
    UpdateLayout();
    std::vector<Target> targets;
    CollectTargets(GetObject(), 1.0f, true, targets);
    // The button must be the topmost target again on release: sliding off it, or a popup opening
    // over it, means no click.
    const Target* hit = Hit(targets, x, y);
    // Bookkeeping is done: a handler may hide or destroy anything from here on.
    if (pressed && hit && hit->button == pressed && hit->clickable && pressed->interactable)
        pressed->NotifyClick();
    // Reads only locals, as the click handler may have destroyed the widgets.
    return held || hit != nullptr;
}

// Ends the press without a hit test or a click; an unknown id is ignored.
void UiRoot::PointerCancel(int pointerId) {
    if (auto it = presses.find(pointerId); it != presses.end()) {
        Release(it->second);
        presses.erase(it);
    }
}

} // namespace af
