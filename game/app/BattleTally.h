#pragma once
// What every tank of a headless battle did, for the battle lab's report: its type, side and
// price, the shells it fired and those that took armour off a tank of the other side, the armour
// it took off, its kills (and when the first came), when it was destroyed, and the periods in
// which it got nowhere while it was only looking for a fight (a computer tank on patrol, the
// autopilot seeking its target). The sim's ShotCounter reports shots and hits to it; the sim
// calls Sample after every frame. It only watches: nothing in the battle reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace af {
class Engine;
}

class TankController;

namespace app {

// No progress for this long while patrolling counts as a stuck period...
inline constexpr double StuckAfterSeconds = 20;
// ...and getting this far from where the period began is progress.
inline constexpr float StuckProgressMetres = 5;

struct StuckPeriod {
    double startSeconds = 0;  // battle time at which the tank stopped getting anywhere
    float x = 0, z = 0;       // where
};

struct TankTally {
    std::string type;  // the tank's name in the catalogue ("T-34")
    std::string side;  // AntiNazy or Nazy
    std::string role;  // player, ally or enemy
    int price = 0;     // gold, from the catalogue
    int shots = 0, hits = 0, kills = 0;
    float damageDealt = 0;          // armour taken off tanks of the other side
    double firstKillSeconds = -1;   // battle time of its first kill; -1: none
    double destroyedSeconds = -1;   // battle time it was destroyed; -1: it lived
    std::vector<StuckPeriod> stuck;
};

class BattleTally {
public:
    // Takes in every tank of the battle once it has been spawned.
    void Begin(af::Engine& engine, double battleStartTime);
    void Shot(const TankController* shooter);
    // A shell of `shooter` took `damage` off `target`; `killed` when that destroyed it.
    void Hit(const TankController* shooter, const TankController& target, float damage, bool killed);
    // After every frame: destructions and the stuck watch.
    void Sample();

    const std::vector<TankTally>& Tanks() const { return tanks; }
    // Battle time of the battle's first kill; -1 when nobody was destroyed.
    double FirstKillSeconds() const;
    int StuckPeriods() const;

private:
    struct Watch {
        af::Handle<TankController> tank;
        const TankController* key = nullptr;  // identity only, never followed
        bool patrolling = false;
        bool counted = false;  // this period has been counted already
        af::Vec3 from;
        double since = 0;
    };
    int IndexOf(const TankController* tank) const;
    double Now() const;

    const af::Engine* engine = nullptr;
    std::vector<TankTally> tanks;
    std::vector<Watch> watches;
    double start = 0;
    double firstKill = -1;
};

} // namespace app
