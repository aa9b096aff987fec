#pragma once
// Plays the tutorial the way a new player does, for the headless tutorial (`armorfall sim --mode
// tutorial`) and `play --mode tutorial --autopilot`: it reads each lesson's text (a moment's
// pause when a new one comes up), then drives forward down the lane and turns right to the
// marker, stops, turns to the fence and shoots it, stands still for the enemy's shot, presses
// the repair button, and lays the gun on the enemy and fires until it is destroyed. Players
// differ: how long it reads and how far down the lane it turns come from the run's seed.
//
// It is the player's tank's driver: it fills the same TankCommand the player's controls fill
// (taking the tank over from them) and taps the HUD's own repair button, so every rule sees the
// player. Decisions are made once per frame; the gun is laid in every physics step from where
// it points then. Added to the player's tank once the TutorialManager has set it up.
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/vehicle/TankCommand.h"

namespace af {
class DriveController;
class GunController;
}

class TankController;
class TutorialManager;

class TutorialPilot : public af::Component, public af::TankDriver {
public:
    struct Settings {
        float readingMin = 0.6f;      // s between a new lesson's text and the first move,
        float readingMax = 2.4f;      // drawn for every lesson
        float turnAtMin = 45;         // deg: down the lane until the marker lies this far to the
        float turnAtMax = 65;         // right, drawn once
        float fullSteerAngle = 30;    // deg of bearing that asks for full steering
        float turnOnSpotAngle = 50;   // deg: past this the hull stops to turn
        float faceTolerance = 25;     // deg: the hull faces a target well enough to shoot past it
        float bearingTolerance = 0.4f;    // deg the turret may be off when it fires
        float elevationTolerance = 0.25f; // deg the gun may be off when it fires
        float approachEnemyAfter = 8;  // s of lesson 5 without a clear line of fire: drive closer
    };
    Settings settings;

    // What it is doing now: "read", "drive", "turn", "shoot", "wait", "repair", "done".
    const char* Activity() const { return activity; }

    af::TankCommand NextCommand(af::DriveController& tank) override;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void DriveToMarker(const TutorialManager& tutorial);
    void ShootAt(const af::Vec3& point, const TankController* target, float dt);
    void Steer(const af::Vec3& point, bool stopToTurn);
    void Stop();
    bool ClearShot(const af::Vec3& point, const TankController* target) const;
    float ShellSpeed() const;

    af::Handle<TankController> self;
    af::Handle<af::DriveController> drive;
    af::Handle<af::GunController> gun;
    af::Random habits;      // its own draws, so the game's generator is not disturbed
    float turnAtBearing = 55;
    int lessonSeen = 0;
    float reading = 0;      // s left of reading the current lesson's text
    bool turning = false;   // past the lane's end, heading for the marker
    bool repaired = false;
    float noShot = 0;       // s of lesson 5 without a clear line to the enemy
    af::TankCommand hull;   // throttle, brake and steering, held until the next decision
    bool laying = false;    // lay the gun on `aim` in every step
    af::Vec3 aim;
    bool fireNext = false;      // pull the trigger in the next step
    bool firePressed = false;   // the last frame asked for a shot: let it leave first
    const char* activity = "read";
};
