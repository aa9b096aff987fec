#include "game/combat/Detecter.h"

#include "game/battle/GameManager.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/TankController.h"
#include "game/combat/TargetPointer.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/ImageView.h"

void Detecter::OnCreate() {
    TakeCollider();
    // A zone riding on the player's tank would otherwise join the tank's body, and the tank would
    // hear every prop the zone reaches as its own contact (and break it from afar). A kinematic
    // body of its own keeps the zone apart while it still follows the tank.
    if (!GetObject().GetComponent<af::Body>()) {
        auto* body = GetObject().AddComponent<af::Body>();
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }
}

void Detecter::OnFirstFrame() {
    // A template may add the sphere after this component.
    if (!col) TakeCollider();
}

void Detecter::TakeCollider() {
    col = GetObject().GetComponent<af::SphereCollider>();
    if (col) col->isTrigger = true;
}

void Detecter::Init() {
    GameManager* gm = GameManager::instance(GetEngine());
    if (!col || !gm || !gm->playerController) {
        af::Log::Warning("detection zone: no sphere or no player tank, radius left as authored");
        return;
    }
    col->radius = gm->playerController->CurrentDetectRadius();
}

void Detecter::OnFrame() {
    if (af::Object* o = owner.Get()) GetObject().SetPosition(o->Position());
}

void Detecter::OnTriggerEntered(af::Collider& other) {
    TankController* tank = other.GetObject().GetComponentInParent<TankController>();
    if (!tank) return;
    GameManager* gm = GameManager::instance(GetEngine());
    if (!gm || !gm->playerController || tank->team == gm->playerController->team) return;

    if (popupInfo) popupInfo->Show("ENEMY DETECTED", af::UiColor::Red());
    if (targetImage) {
        targetImage->SetEnabled(true);
        if (auto* pointer = targetImage->GetObject().GetComponent<TargetPointer>())
            pointer->target.Reset(&other.GetObject());
    }
    // Each detection hides the marker on its own schedule, so an earlier one may cut a later
    // one short.
    CallAfter(MarkerSeconds, [this] { FadeTargetImage(); });
}

void Detecter::FadeTargetImage() {
    if (!targetImage) return;
    targetImage->SetEnabled(false);
    if (auto* pointer = targetImage->GetObject().GetComponent<TargetPointer>()) pointer->target.Reset();
}
