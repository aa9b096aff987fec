/*
 * Runs the tutorial as a coroutine that steps through numbered lessons and waits on flags: the
 * destination trigger sets goToPoint, DestroyWall sets shootToWall, the heal button sets repair
 * and EnemyCheck sets destroyEnemy. OnCreate registers the instance and the button handler,
 * OnFirstFrame assigns and sets up the two tanks and starts the script, and OnFrame keeps the
 * enemy's turret turning towards the player. The flags stay set, so one raised early ends its wait
 * at once. Pausing and winning set the time scale to 0, and the operations that load a scene put
 * it back to 1 first.
 */
#include "game/tutorial/TutorialManager.h"

#include <cmath>
#include <limits>

#include "game/ai/StatePatternEnemy.h"
#include "game/battle/PopupInfo.h"
#include "game/battle/Wall.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/combat/TankGun.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/FollowCamera.h"
#include "platform/vehicle/GunController.h"

namespace {

// The lessons' texts, exactly as the game has always shown them ("rapair" included).
constexpr const char* DriveText = "Drive forward, turn right, reach the destination";
constexpr const char* FenceText = "Shoot the fence to wreck it";
constexpr const char* RepairText = "Use a rapair kit to fix your gear";
constexpr const char* DestroyText = "Destroy the enemy";

struct Stats {
    float armor, speed, damage, reload, detectRadius;
};
constexpr Stats PlayerStats{300, 45, 50, 1.5f, 100};
constexpr Stats EnemyStats{100, 45, 100, 1.5f, 100};
// One of the player's shells (50) takes all of it.
constexpr float EnemyArmour = 20;

void SetDefaultStats(TankController& tank, const Stats& s) {
    tank.SetDefaultStats(s.armor, s.speed, s.damage, s.reload, s.detectRadius);
}

// Without a spawn object the tank stays where the scene put it.
void Place(TankController& tank, const af::Object* spawn) {
    if (spawn) tank.GetObject().SetPositionAndRotation(spawn->Position(), spawn->Rotation());
}

} // namespace

void TutorialManager::OnCreate() {
    // Runs first, so that a healButton it fills in is there for the check below.
    if (author) author(*this);
    instance.Set(GetEngine(), this);
    if (healButton) {
        af::Handle<TutorialManager> self(this);
        healButton->onClick.Add([self] {
            TutorialManager* t = self.Get();
            if (!t) return;
            // A press before the repair lesson counts as well: the flag stays set and that
            // lesson's wait then ends at once.
            t->repair = true;
            if (t->left) t->left->Value(HealedBar);
        });
    }
}

void TutorialManager::OnDestroyed() { instance.Clear(GetEngine(), this); }

void TutorialManager::OnFirstFrame() {
    startTime = GetEngine().time.time;
    const bool nazy = playerData && playerData->currentPlayerAlly == Tank::AllyType::Nazy;
    // Without player data the player gets the allied tank and the computer the German one.
    playerController = nazy ? germanyTank : allyTank;
    botController = nazy ? allyTank : germanyTank;
    if (!playerController || !botController) {
        af::Log::Error("tutorial: the scene lacks a tank of each side; the lessons cannot start");
        return;
    }

    if (mainCamera) {
        mainCamera->SetTarget(&playerController->GetObject());
        mainCamera->Snap();
    }

    SetDefaultStats(*playerController, PlayerStats);
    playerController->ingameTankInfo = left;

    SetDefaultStats(*botController, EnemyStats);
    botController->ingameTankInfo = right;
    // The enemy starts at 20, not at the default 100 set above.
    botController->CurrentArmor(EnemyArmour);

    // Present but asleep: the drive takes the tank for a computer's, and the brain's held
    // command is how this hub turns the enemy's turret and pulls its trigger.
    auto* brain = botController->GetObject().AddComponent<StatePatternEnemy>();
    brain->SetEnabled(false);
    botBrain.Reset(brain);

    if (playerController->driveController) playerController->driveController->Initialize();
    if (af::GunController* gun = playerController->Gun()) gun->SelectAmmo(0);
    // The reload ring goes to the player's gun alone.
    if (auto* extension = playerController->GetObject().GetComponent<TankGun>())
        extension->cooldownIndicator.Reset(cooldownIndicator);
    if (botController->driveController) botController->driveController->Initialize();

    Place(*playerController, playerSpawn);
    Place(*botController, botSpawn);

    // Started last, so the script finds both tanks assigned, set up and in place.
    StartRoutine(LessonScript());
}

void TutorialManager::OnFrame() { TrackPlayerWithEnemyTurret(); }

void TutorialManager::TrackPlayerWithEnemyTurret() {
    StatePatternEnemy* brain = botBrain.Get();
    af::GunController* gun = botController ? botController->Gun() : nullptr;
    if (!brain || !gun || !gun->MainGun() || !playerController) return;

    // fmod keeps the sign of its input, so 360 is added and the remainder taken again: -30 becomes
    // 330. The next line turns 330 back into -30, while 90 stays 90.
    const float yaw = std::fmod(std::fmod(gun->TurretYaw(), 360.0f) + 360.0f, 360.0f);
    rotationOfTheGun = yaw > 0 && yaw < 180 ? yaw : yaw - 360;

    // In the gun's own frame, x over distance is a turn command between -1 and 1. A player at
    // local (3, 0, 4) is 5 away and gives 0.6; as the gun lines up, x and the command shrink
    // towards 0. A distance of 0 gives 0 instead of a division by zero.
    const af::Vec3 local = gun->MainGun()->InverseTransformPoint(playerController->GetObject().Position());
    const float distance = local.Length();
    brain->command.turret = distance > 0 ? local.x / distance : 0;
}

// Casts a ray from the barrel's outlet along its forward direction, without a range limit, and
// asks whether the hit belongs to the player's tank. A missing part or no hit gives false, so the
// script simply tries again later.
bool TutorialManager::CanHit() const {
    const StatePatternEnemy* brain = botBrain.Get();
    const af::GunController* gun = botController ? botController->Gun() : nullptr;
    const af::Object* outlet = gun ? gun->BarrelOutlet() : nullptr;
    if (!brain || !outlet || !playerController) return false;
    af::RayHit hit;
    if (!brain->Cast(outlet->Position(), outlet->Forward(), std::numeric_limits<float>::infinity(), hit)) return false;
    return StatePatternEnemy::TankOf(hit) == playerController;
}

void TutorialManager::FireEnemyGun() {
    // The shell leaves in the enemy's next physics step, with the rest of its command.
    if (StatePatternEnemy* brain = botBrain.Get()) brain->command.fire = true;
}

// Marker times are counted from startTime, which OnFirstFrame sets.
void TutorialManager::Mark(const char* text) {
    af::Log::Info(text);
    markers.push_back({text, GetEngine().time.time - startTime});
}

// LessonHints reads the lesson number to choose which button breathes, so a change of the
// numbering here must be made there too.
af::Routine TutorialManager::LessonScript() {
    co_await af::Wait(FirstWait);
    lesson = 1;
    Mark("1");
    ShowPopupInfo(DriveText, af::UiColor::White(), false);
    co_await af::WaitUntil([this] { return goToPoint; });

    if (greenPoint) greenPoint->SetActive(false);
    co_await af::Wait(FirstWait);

    // Done before the text appears, so the fence is ready when the player is told to shoot it.
    SetWallTrigger();
    lesson = 2;
    Mark("2");
    ShowPopupInfo(FenceText, af::UiColor::White(), false);
    co_await af::WaitUntil([this] { return shootToWall; });

    // DestroyWall hides the pieces after the same delay, so the collider goes at about the time
    // the fence disappears.
    co_await af::Wait(HideWallDelay);
    DisableWallCollider();

    lesson = 3;
    Mark("3");
    for (;;) {
        // A destroyed enemy can never fire, and waiting for its shot would hold the player here
        // for good; the lesson passes without it.
        if (enemyShoot || (botController && botController->IsDestroy())) break;
        // Tried once a second until the barrel points at the player. After the shot the loop waits
        // a second, leaves at the check above, and a further second passes below, so the repair
        // lesson starts about two seconds after the shot.
        if (CanHit()) {
            FireEnemyGun();
            enemyShoot = true;
            Mark("BOT FIRE");
        }
        co_await af::Wait(1);
    }

    co_await af::Wait(1);
    lesson = 4;
    Mark("4");
    ShowPopupInfo(RepairText, af::UiColor::White(), false);
    if (repairAmountLabel) repairAmountLabel->SetText("1");
    co_await af::WaitUntil([this] { return repair; });

    if (repairAmountLabel) repairAmountLabel->SetText("0");
    lesson = 5;
    Mark("5");
    ShowPopupInfo(DestroyText, af::UiColor::White(), false);
    // Armour is watched only from this lesson on. An enemy destroyed earlier is noticed at the
    // first check, one EnemyCheckPeriod later.
    StartRoutine(EnemyCheck());
    co_await af::WaitUntil([this] { return destroyEnemy; });

    co_await af::Wait(WinDelay);
    if (WinScreen) WinScreen->SetActive(true);
    // The freeze comes after the script's last wait. ShowPause refuses to act while the win screen
    // is active, so it cannot lift the freeze.
    GetEngine().time.timeScale = 0;
    lesson = 6;
    Mark("TUTOR COMPLETE");
}

af::Routine TutorialManager::EnemyCheck() {
    while (!destroyEnemy) {
        co_await af::Wait(EnemyCheckPeriod);
        if (botController && botController->CurrentArmor() <= 0) destroyEnemy = true;
        // Written on every pass, the last one included, so the player's bar returns to this value
        // whatever changed it in between.
        if (left) left->Value(LessonFiveBar);
    }
}

void TutorialManager::SetWallTrigger() {
    if (!wall) return;
    if (auto* collider = wall->GetObject().GetComponent<af::Collider>()) collider->isTrigger = true;
}

void TutorialManager::DisableWallCollider() {
    if (!wall) return;
    if (auto* collider = wall->GetObject().GetComponent<af::Collider>()) collider->SetEnabled(false);
}

// Only the first call counts; later hits must not schedule another hiding. The flag goes up at
// once while the pieces stay until the delay ends, and the handle covers a manager that is gone by
// then.
void TutorialManager::DestroyWall() {
    if (wallHit) return;
    wallHit = true;
    shootToWall = true;
    af::Handle<TutorialManager> self(this);
    CallAfter(static_cast<float>(HideWallDelay), [self] {
        if (TutorialManager* t = self.Get()) t->HideWall();
    });
}

void TutorialManager::HideWall() {
    if (!wall) return;
    // A copy: deactivating a child must not disturb the walk over the list.
    const std::vector<af::Object*> pieces = wall->GetObject().Children();
    // Once no piece is active, FenceDebris on the same object throws its splinters. The parent
    // must stay active for that.
    for (af::Object* piece : pieces) piece->SetActive(false);
}

void TutorialManager::Menu() {
    // The pause and win screens leave the time scale at 0, and the next scene must not start
    // frozen.
    GetEngine().time.timeScale = 1;
    GetEngine().LoadScene("Menu");
}

void TutorialManager::TryAgain() {
    GetEngine().time.timeScale = 1;
    GetEngine().LoadScene("tutor");
}

void TutorialManager::RateUS() {
    // Without a prompt service the button does nothing.
    if (af::RateUsPrompt* prompt = GetEngine().Service<af::RateUsPrompt>()) prompt->Show(true);
}

void TutorialManager::ShowPause(bool b) {
    // The win screen freezes the tutorial for good: nothing behind it may start the game again.
    if (WinScreen && WinScreen->IsActiveSelf()) return;
    if (PauseScreen) PauseScreen->SetActive(b);
    // Resuming sets the scale to 1, not to whatever it was before the pause.
    GetEngine().time.timeScale = b ? 0.0f : 1.0f;
}

void TutorialManager::ShowPopupInfo(const std::string& message, af::UiColor color, bool showTimeIndependent) {
    PopupInfo::ShowOn(popupInfo, message, color, showTimeIndependent);
}
