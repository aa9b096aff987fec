#pragma once
// The aim's marks on the window's aid canvas: the crosshair where the camera's line of sight
// meets the world (where the gun is being laid), the gun's ring where a shell fired now would
// land (apart from the crosshair while the turret and the gun catch up, around it once they
// have), the loading share round that ring, the selected shell and its count under it, and the
// gunner's sight (a round window, fine lines, the magnification and the range) while the sight
// is on. Placed after the camera has moved each frame; hidden while the battle is frozen.
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiTypes.h"

namespace af {
class ImageView;
class Label;
class Object;
class UiRoot;
}

class TankController;

namespace app {

class MouseLook;

class AimMarks : public af::Component {
public:
    explicit AimMarks(const MouseLook* look) : look(look) {}

    // What the marks showed last (canvas units; for tests).
    bool ReticleShown() const;
    bool GunMarkShown() const;
    af::UiVec2 ReticlePoint() const { return reticlePoint; }
    af::UiVec2 GunMarkPoint() const { return gunPoint; }
    // Where the gun's shot would land, in the world, and whether it meets something.
    const af::Vec3& GunPoint() const { return gunWorld; }
    bool GunPointHit() const { return gunHit; }

protected:
    void OnCreate() override;
    void OnAfterFrame() override;

private:
    void BuildSight(af::Object* canvas);
    void Hide();
    void ShowShell(const TankController& player);

    const MouseLook* look = nullptr;
    af::Handle<af::UiRoot> canvas;
    af::Handle<af::Object> reticle;
    af::Handle<af::Object> gunMark;
    af::Handle<af::ImageView> gunRing;
    af::Handle<af::ImageView> reloadRing;
    af::Handle<af::Label> shell;
    af::Handle<af::Object> sight;
    af::Handle<af::Label> sightZoom;
    af::Handle<af::Label> sightRange;
    af::UiVec2 reticlePoint;
    af::UiVec2 gunPoint;
    af::Vec3 gunWorld;
    bool gunHit = false;
};

} // namespace app
