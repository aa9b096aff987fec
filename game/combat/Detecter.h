#pragma once
// The player's detection zone: a trigger sphere around the player's tank, its radius the tank's
// detection radius. An enemy tank entering it flashes "ENEMY DETECTED" on the HUD and puts the
// target marker over that tank for 2 seconds. Placed by the spawner, either as a child of the
// player's tank or as a root object that follows `owner`.
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class ImageView;
class Object;
class SphereCollider;
}

class PopupInfo;

class Detecter : public af::Component {
public:
    PopupInfo* popupInfo = nullptr;
    af::ImageView* targetImage = nullptr;  // carries a TargetPointer
    af::SphereCollider* col = nullptr;
    af::Handle<af::Object> owner;  // optional: the zone follows it

    // Radius = the detection radius of the battle's player tank; called after its statistics.
    void Init();
    void FadeTargetImage();

    static constexpr float MarkerSeconds = 2;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEntered(af::Collider& other) override;

private:
    void TakeCollider();
};
