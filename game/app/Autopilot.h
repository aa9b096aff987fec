#pragma once
// Plays the player's tank for the headless battle (`armorfall sim`): finds the nearest living
// enemy, drives to it along the map's navigation mesh, stops at a fighting distance once it can
// see it, lays the turret and the gun (with the shell's drop) and fires when the shot would land
// on it, switches to the special shell while the player has some, repairs when low, and backs
// out when it is stuck.
//
// It is a player, not a bot: it drives the player's tank through the same TankCommand the
// player's controls fill (it takes the tank over from them as its driver) and presses the HUD's
// ammunition and repair buttons, so the tank keeps the player's statistics and every rule that
// asks "is this the player?" still says yes. Where to go and when to fire are decided once per
// frame; the turret and the gun are laid in every physics step, from where they point in that
// step. Added by the sim (and `play --autopilot`) to the player's tank once the spawner has made it.
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/nav/NavAgent.h"
#include "platform/vehicle/TankCommand.h"

namespace af {
class DriveController;
class GunController;
class Object;
}

class TankController;

class Autopilot : public af::Component, public af::TankDriver {
public:
    struct Settings {
        float replanInterval = 0.5f;   // s between path queries and target choices
        float fightDistance = 60;      // m: with a clear line of fire it stops this close
        float tooClose = 25;           // m: closer than this it backs off while it fights
        float switchMargin = 0.8f;     // a new target must be this share of the old one's distance
        float cornerReached = 4;       // m: a path corner this near is passed
        float repairBelow = 0.35f;     // share of the base armour that calls for a repair kit
        float stuckSeconds = 3;        // s of wanting to move without getting anywhere
        float stuckDistance = 1.5f;    // m that counts as getting somewhere in that time
        float unstickSeconds = 1.6f;   // s of reversing with a turn
        float aimTolerance = 0.9f;     // m between the predicted impact and the aim point
        int missesBeforeClosing = 3;   // shots in a row that took no armour off the target...
        float closeInSeconds = 8;      // ...send it this long towards the target, firing on the way,
                                       // or, nearer than tooClose, back it out on a turn
        bool useSpecialShells = true;
        int stuckEventsBeforeGivingUp = 3;  // stuck this often on the way to one target...
        float giveUpProgress = 5;           // ...without getting this much nearer (m)...
        float avoidSeconds = 30;            // ...and it leaves that target alone this long
        float offMeshReach = 8;             // m: a start or target off the mesh is taken this far
    };
    Settings settings;

    // The tanks it chooses its targets from; null: the battle's (GameManager::allTanks). An
    // online round keeps its own list, with the other players' tanks in it.
    const std::vector<af::Handle<TankController>>* tankList = nullptr;
    TankController* Target() const { return target.Get(); }
    // What it is doing now, for progress lines and tests: "seek", "fight", "close in",
    // "unstick", "idle".
    const char* Activity() const { return activity; }

    // TankDriver: the hull's part as decided this frame, the gun laid on the target now.
    af::TankCommand NextCommand(af::DriveController& tank) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    void ChooseTarget();
    void Replan();
    void Drive(float dt, bool lineOfFire, float distance);
    void Aim(af::TankCommand& command, float dt) const;
    void MaybeFire(bool lineOfFire);
    void CountMisses();
    void ManageShellsAndRepairs();
    bool CheckStuck(float dt, bool wantsToMove);
    bool LineOfFire(const af::Vec3& from) const;
    // The gun can be laid on the target within its elevation limits.
    bool GunReaches() const;
    void NoteStuckOnTheWay(float distance);
    bool Avoided(const TankController* tank) const;
    af::Vec3 AimPoint() const;
    float MuzzleVelocity() const;
    void ReleaseControls();

    af::Handle<TankController> self;
    af::Handle<TankController> target;
    af::Handle<af::DriveController> drive;
    af::Handle<af::GunController> gun;
    af::NavAgent navigator;
    af::NavPath path;
    size_t corner = 1;
    float replanTimer = 0;
    float repairTimer = 0;
    // Stuck watch: where it was when the watch began and for how long it wanted to move since.
    af::Vec3 watchFrom;
    float watchTime = 0;
    float unstickLeft = 0;
    float unstickSteer = 1;
    float unstickThrottle = -1;
    // Give-up watch: the target it keeps getting stuck on the way to, and those it leaves alone.
    af::Handle<TankController> stuckTarget;
    float stuckDistanceAtFirst = 0;
    int stuckEvents = 0;
    std::vector<std::pair<af::Handle<TankController>, double>> avoided;
    int unstickTries = 0;
    af::TankCommand hull;  // throttle, brake and steering, held until the next decision
    bool fireNext = false;     // pull the trigger in the next step
    bool firePressed = false;  // the last frame asked for a shot: wait a frame for it to leave
    // Miss watch: the target's armour at the last shot, the shots since it last went down.
    const TankController* shotAt = nullptr;
    float armourAtShot = 0;
    int misses = 0;
    float closeInLeft = 0;
    const char* activity = "idle";
};
