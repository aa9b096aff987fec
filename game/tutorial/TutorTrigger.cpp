/*
 * Sets the running tutorial's goToPoint flag when a tank's collider enters the trigger.
 */
#include "game/tutorial/TutorTrigger.h"

#include "game/combat/TankController.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"

void TutorTrigger::OnTriggerEntered(af::Collider& other) {
    // The controller may sit on a parent of the collider's object.
    if (!other.GetObject().GetComponentInParent<TankController>()) return;
    if (TutorialManager* tutorial = TutorialManager::instance(GetEngine())) tutorial->goToPoint = true;
}
