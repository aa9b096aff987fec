#pragma once
// The root of a widget tree: the battle HUD, each menu screen set, the armour bar over a tank.
// Widgets are components on the objects below it, so a popup is shown by activating its object
// and the sibling order is the drawing order.
//
// A screen canvas lays its tree out in canvas units sized from the reference resolution and
// the scale mode, so a layout made for 1280x720 fits a wide phone or a 4K window; the renderer
// asks for a draw list each frame and the input layer hands it pointer events in screen pixels.
// A world canvas stands at its object's transform, `worldSize` metres across.
#include <map>
#include <vector>

#include "DrawList.h"
#include "UiTypes.h"
#include "WorldProjection.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {

class ButtonWidget;
class Slider;
class Object;
struct UiAffine;

enum class CanvasScaleMode {
    ConstantPixels,      // one canvas unit is `constantScale` pixels
    MatchWidthOrHeight,  // blend of the width and height ratios by `match` (0 width, 1 height)
    Expand,              // the smaller ratio: the whole reference area stays visible
    Shrink,              // the larger ratio: the reference area fills the screen
};

class UiRoot : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    int sortOrder = 0;  // canvases draw from low to high; the input layer asks high first

    UiVec2 ReferenceResolution() const { return reference; }
    bool SetReferenceResolution(float w, float h);  // both positive and finite, else refused
    float Match() const { return match; }
    void SetMatch(float value);  // clamped to 0..1
    float ConstantScale() const { return constantScale; }
    bool SetConstantScale(float value);  // positive and finite, else refused
    // Screen pixels per canvas unit at the least (0: no floor), for the scaling modes: a screen
    // so small that the reference would shrink below it gets a smaller canvas instead, so text
    // stays readable on a phone. Ignored by ConstantPixels.
    float MinScale() const { return minScale; }
    bool SetMinScale(float value);  // 0 or above and finite, else refused

    // Screen pixels per canvas unit, and the canvas size in canvas units, for a screen size.
    float ScaleFor(float screenW, float screenH) const;
    UiVec2 CanvasSizeFor(float screenW, float screenH) const;

    // The screen size pointer events refer to; set by every BuildDrawList. Until then it is the
    // reference resolution.
    bool SetScreenSize(float w, float h);
    UiVec2 ScreenSize() const { return {screenW, screenH}; }
    UiVec2 ScreenToCanvas(float x, float y) const;

    // Computes every WidgetRect's rectangles for the current screen size.
    void UpdateLayout();

    // Lays out for the screen size and lists what to draw. A bad screen size gives an empty
    // list and a logged error.
    std::vector<UiDrawCommand> BuildDrawList(float screenW, float screenH);
    // The same, with a world canvas projected onto the screen through the caller's camera;
    // commands with a corner behind the camera are left out. Screen canvases ignore `toClip`.
    std::vector<UiDrawCommand> BuildDrawList(float screenW, float screenH, const WorldToClip& toClip);

    // Pointer events in screen pixels (top-left origin). Each returns whether the UI took the
    // pointer (something that catches pointers lies under it or holds it), so the input layer
    // can pass the rest on to the driving controls. Pointer ids tell fingers apart.
    // A button clicks when one pointer goes down and up on it; the topmost widget under the
    // pointer takes it, even when that widget cannot be clicked now.
    bool PointerDown(float x, float y, int pointerId);
    bool PointerMove(float x, float y, int pointerId);
    bool PointerUp(float x, float y, int pointerId);
    void PointerCancel(int pointerId);
    // The topmost object that catches pointers at a screen point, or null.
    Object* ObjectAt(float x, float y);

    // World canvases only: where they stand.
    bool worldSpace = false;
    UiVec2 worldSize{2, 0.5f};  // metres the reference resolution spans
    Vec3 CanvasToWorld(UiVec2 canvasPoint) const;

protected:
    void OnCreate() override;
    void OnDisable() override;

private:
    struct Target {
        Object* object;
        ButtonWidget* button;
        Slider* slider;
        bool clickable;
    };
    struct Press {
        Handle<ButtonWidget> button;
        unsigned buttonEpoch = 0;
        Handle<Slider> slider;
    };

    bool ValidScreen(float w, float h, const char* what) const;
    float CanvasScale() const { return worldSpace ? 1.0f : ScaleFor(screenW, screenH); }
    void LayoutNode(Object& o, const UiBox& parentLocal, const UiAffine& parentXf,
                    const UiBox* driven, bool isRoot);
    void DrawNode(Object& o, float alpha, std::vector<UiDrawCommand>& out) const;
    void CollectTargets(Object& o, float alpha, bool interactable, std::vector<Target>& out) const;
    const Target* Hit(const std::vector<Target>& targets, float x, float y) const;
    void Release(Press& press);
    bool IsNestedRoot(const Object& o) const;

    UiVec2 reference{1280, 720};
    float match = 0.5f;
    float constantScale = 1;
    float minScale = 0;
    float screenW = 1280, screenH = 720;
    std::map<int, Press> presses;
};

} // namespace af
