/*
 * Keeps one row of results and one watch for each tank present at Begin, stored at the same index
 * in `tanks` and `watches`. Begin must run first, once the tanks exist; Shot and Hit then find
 * their row by the shooter's address, and Sample goes through all watches each frame to note
 * destruction and lack of progress. Shooters that Begin did not take in are ignored.
 */
#include "BattleTally.h"

#include <algorithm>
#include <cstring>

#include "Autopilot.h"
#include "game/data/EnumTraits.h"
#include "game/ai/PatrolState.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/battle/GameManager.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "game/data/TextTrim.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

namespace app {
namespace {

// Only looking for a fight: a computer tank on patrol, the autopilot on its way to a target.
bool Patrolling(const TankController& tank) {
    const af::Object& o = tank.GetObject();
    // An enabled brain decides alone; the autopilot is asked only when there is no brain or it is
    // disabled.
    if (const auto* brain = o.GetComponent<StatePatternEnemy>(); brain && brain->IsEnabled())
        return brain->currentState && brain->currentState == static_cast<IEnemyState*>(brain->patrolState.get());
    if (const auto* pilot = o.GetComponent<Autopilot>()) return std::strcmp(pilot->Activity(), "seek") == 0;
    return false;
}

} // namespace

void BattleTally::Begin(af::Engine& e, double battleStartTime) {
    engine = &e;
    start = battleStartTime;
    const GameManager* gm = GameManager::instance(e);
    // Without a GameManager the tally stays empty, and later reports find no row to change.
    if (!gm) return;
    const TankController* player = gm->playerController;
    for (const TankController* t : af::Targets(gm->allTanks)) {
        if (!t) continue;
        TankTally row;
        row.type = std::string(TrimText(t->tankNameKey));
        row.side = EnumName(t->team);
        // Roles are relative to the player's team, so without a player every tank is an "enemy".
        row.role = t == player ? "player" : (player && t->team == player->team) ? "ally" : "enemy";
        // Both names are trimmed before comparing; the price stays 0 when the catalogue has no
        // such tank.
        if (gm->playerData)
            for (const Tank& entry : gm->playerData->tanks)
                if (TrimText(entry.tankName) == row.type) row.price = entry.price;
        tanks.push_back(std::move(row));
        Watch w;
        w.tank.Reset(const_cast<TankController*>(t));
        w.key = t;
        w.from = t->GetObject().Position();
        w.since = 0;
        watches.push_back(std::move(w));
    }
}

// Compares addresses without following them, so a shell that lands after its shooter is gone is
// still credited.
int BattleTally::IndexOf(const TankController* tank) const {
    for (size_t i = 0; i < watches.size(); ++i)
        if (watches[i].key == tank) return static_cast<int>(i);
    return -1;
}

double BattleTally::Now() const { return engine ? engine->time.time - start : 0; }

void BattleTally::Shot(const TankController* shooter) {
    if (const int i = IndexOf(shooter); i >= 0) tanks[static_cast<size_t>(i)].shots++;
}

void BattleTally::Hit(const TankController* shooter, const TankController&, float damage, bool killed) {
    const int i = IndexOf(shooter);
    if (i < 0) return;
    TankTally& row = tanks[static_cast<size_t>(i)];
    row.hits++;
    // Negative damage adds nothing, though the hit itself still counts.
    row.damageDealt += std::max(damage, 0.0f);
    if (!killed) return;
    row.kills++;
    if (row.firstKillSeconds < 0) row.firstKillSeconds = Now();
    if (firstKill < 0) firstKill = Now();
}

void BattleTally::Sample() {
    const double now = Now();
    for (size_t i = 0; i < watches.size(); ++i) {
        Watch& w = watches[i];
        TankTally& row = tanks[i];
        const TankController* t = w.tank.Get();
        // An object already removed counts as destroyed too. Only the first sample that sees it
        // sets the time, and the stuck watch ends there.
        if (!t || t->IsDestroy()) {
            if (row.destroyedSeconds < 0) row.destroyedSeconds = now;
            continue;
        }
        const af::Vec3 at = t->GetObject().Position();
        const bool patrolling = Patrolling(*t);
        // A tank that starts patrolling at 40 s and stays within 5 m is counted at 60 s, as a
        // period starting at 40. It is not counted again until it moves further than that or
        // leaves patrol and returns.
        if (!patrolling || !w.patrolling || af::Distance(at, w.from) > StuckProgressMetres) {
            // A new watch begins: on entering patrol, and at every bit of progress.
            w.from = at;
            w.since = now;
            w.counted = false;
        }
        // Stored only now, because the test above needs the value from the previous sample.
        w.patrolling = patrolling;
        if (patrolling && !w.counted && now - w.since >= StuckAfterSeconds) {
            w.counted = true;
            row.stuck.push_back({w.since, w.from.x, w.from.z});
        }
    }
}

double BattleTally::FirstKillSeconds() const { return firstKill; }

int BattleTally::StuckPeriods() const {
    int n = 0;
    for (const TankTally& t : tanks) n += static_cast<int>(t.stuck.size());
    return n;
}

} // namespace app
