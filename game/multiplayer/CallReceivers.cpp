/*
 * Checks remote calls and passes the accepted ones to the object they were sent to. ReceiveCall
 * packs view, arguments and sender into a Call, finds the method in a table and runs its receiver.
 * A receiver tests the component it needs, the sender, the arguments and their ranges, and acts
 * only when these pass; a failed test logs its reason through the shared `refusals` and leaves the
 * game unchanged. The ceilings for damage and armour come from this machine's own record, not from
 * the message.
 */
#include "game/multiplayer/CallReceivers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>

#include "game/combat/CombatContext.h"
#include "game/combat/TankController.h"
#include "game/combat/TankGun.h"
#include "game/combat/TrackMover.h"
#include "game/multiplayer/Matchmaker.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/RemoteCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Markup.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"

namespace {

using af::net::NetValue;
using af::net::ValueList;

// Lines a hostile client could make us repeat: at most this many a second, then a count.
class RefusalLog {
public:
    // A window is closed by the next refusal, not by a timer, so the count of skipped lines
    // appears only when another call is refused a second or more later. Of 50 refusals within one
    // second, 20 are written and 30 counted.
    void Write(const std::string& line) {
        const auto now = std::chrono::steady_clock::now();
        if (now - windowStart >= std::chrono::seconds(1)) {
            if (skipped > 0)
                af::Log::Warning("multiplayer: " + std::to_string(skipped) + " more refused calls not shown");
            windowStart = now;
            written = 0;
            skipped = 0;
        }
        if (written < 20) {
            ++written;
            af::Log::Warning(line);
        } else {
            ++skipped;
        }
    }

private:
    std::chrono::steady_clock::time_point windowStart{};
    int written = 0;
    int skipped = 0;
};

RefusalLog refusals;

// Holds references and a view of the method name, so it must not outlive the ReceiveCall that
// builds it.
struct Call {
    NetworkIdentity& view;
    std::string_view method;
    const ValueList& args;
    const af::net::RpcInfo& info;
    MultiplayerService& service;

    // Returns false so that a test can end in `|| Refuse(...)`, which logs and fails in one
    // expression.
    bool Refuse(const std::string& reason) const {
        refusals.Write("multiplayer: refused '" + std::string(method) + "' on view " + std::to_string(view.ViewId()) +
                       " from actor " + std::to_string(info.sender) + ": " + reason);
        return false;
    }
    bool Count(std::size_t n) const {
        return args.size() == n || Refuse("expected " + std::to_string(n) + " arguments, got " + std::to_string(args.size()));
    }
    // The type must match exactly: an int sent where a float is expected is refused, not
    // converted. `out` is written only on success, and the log counts arguments from 1.
    template <class T>
    bool Arg(std::size_t i, T& out, const char* what) const {
        if (i < args.size() && std::holds_alternative<T>(args[i])) {
            out = std::get<T>(args[i]);
            return true;
        }
        return Refuse(std::string("argument ") + std::to_string(i + 1) + " is not " + what);
    }
    bool FromMaster() const {
        return info.sender == service.MasterActor() || Refuse("only the master client sends it");
    }
    // The owner of a player's object, the master for a scene-owned one.
    bool FromController() const {
        return info.sender == view.ControllerActor() || Refuse("only the machine that controls the object sends it");
    }
    // Some calls repeat the view id among their arguments, and the receivers hand it on to the
    // game code, so it has to agree with the view the call arrived on.
    bool OwnView(std::int32_t id) const {
        return id == view.ViewId() || Refuse("names view " + std::to_string(id) + ", not its own");
    }
    TankController* Tank() const {
        TankController* tank = view.GetObject().GetComponent<TankController>();
        if (!tank) Refuse("the object is no tank");
        return tank;
    }
    template <class T>
    T* Receiver(const char* what) const {
        T* found = view.GetObject().GetComponent<T>();
        if (!found) Refuse(std::string("the object is no ") + what);
        return found;
    }
    af::Engine& Engine() const { return view.GetEngine(); }
};

// Starts at 0, so a missing table means no bonus. MaxShellDamage adds the result to the damage; it
// does not multiply by it.
float BestAmmoBonus(const af::Engine& engine) {
    float best = 0;
    if (const af::AmmoTable* ammo = engine.Service<af::AmmoTable>())
        for (const af::AmmoRow& row : ammo->Rows()) best = std::max(best, row.damageMultiplier);
    return best;
}

// A missing row or a step that is not positive adds nothing, and a negative step count is taken as
// 0. A step of 5 with 10 steps gives 50.
float UpgradeReach(const PlayerData& record, UpgradeData::UpgradeType type) {
    const UpgradeData* row = record.FindUpgradeData(type);
    return row && row->nextValueStep > 0 ? row->nextValueStep * static_cast<float>(std::max(row->upgradeMaxSteps, 0)) : 0;
}

// Does `actor` control a tank of the side other than `team` (a player's own tank, or the bots
// when it is the master)? Only such a machine could have fired a shell that hurts this side.
bool ControlsEnemyOf(MultiplayerService& service, std::int32_t actor, Tank::AllyType team) {
    // Entries may be null or belong to objects without a tank; both are passed over.
    for (const auto& [id, identity] : service.Identities()) {
        const TankController* tank = identity ? identity->GetObject().GetComponent<TankController>() : nullptr;
        if (tank && tank->team != team && service.ControllerOf(id) == actor) return true;
    }
    return false;
}

// Both ends count as inside. NaN and infinity are refused, so they cannot enter the armour
// arithmetic.
bool FiniteIn(float value, float lo, float hi) { return std::isfinite(value) && value >= lo && value <= hi; }

bool TakeDamage(const Call& c) {
    std::int32_t id = 0;
    float dmg = 0;
    // The tests below stop at the first failure, so `id` and `dmg` are used only after both have
    // been filled.
    TankController* tank = c.Tank();
    if (!tank || !c.Count(2) || !c.Arg(0, id, "an int view id") || !c.Arg(1, dmg, "a float damage") || !c.OwnView(id))
        return false;
    const PlayerData* record = CurrentPlayerRecord(c.Engine());
    // Without a record the ceiling is 0, and only a hit of zero damage passes.
    const float most = record ? MaxShellDamage(*record, BestAmmoBonus(c.Engine())) : 0;
    if (!FiniteIn(dmg, 0, most)) return c.Refuse("damage " + std::to_string(dmg) + " is not within 0.." + std::to_string(most));
    const bool bot = c.view.SceneOwned();
    // A player's armour lives on its owner's machine only; a bot's on every machine.
    if (!bot && !c.view.IsMine()) return c.Refuse("a hit on another player's tank goes to its owner only");
    if (!ControlsEnemyOf(c.service, c.info.sender, tank->team)) return c.Refuse("the sender controls no tank of the other side");
    tank->TakeDamage(id, dmg);
    return true;
}

// For a bot it returns true before reading any argument, so this expected traffic uses up none of
// the refusal log's lines.
bool SyncHealthBar(const Call& c) {
    std::int32_t id = 0;
    float value = 0;
    TankController* tank = c.Tank();
    // Every machine sends it after a bot's hit; a bot's bar follows its own armour.
    if (tank && tank->driveController && tank->driveController->isAi) return true;
    if (!tank || !c.FromController() || !c.Count(2) || !c.Arg(0, id, "an int view id") || !c.Arg(1, value, "a float value") ||
        !c.OwnView(id))
        return false;
    const PlayerData* record = CurrentPlayerRecord(c.Engine());
    // The same ceiling as in TakeDamage: the value is bounded by what one shell can do, not by the
    // tank's armour.
    const float most = record ? MaxShellDamage(*record, BestAmmoBonus(c.Engine())) : 0;
    if (!FiniteIn(value, 0, most)) return c.Refuse("value " + std::to_string(value) + " is not within 0.." + std::to_string(most));
    tank->SyncHealthBar(id, value);
    return true;
}

bool SetMaxValueHealth(const Call& c) {
    float value = 0;
    TankController* tank = c.Tank();
    if (!tank || !c.FromController() || !c.Count(1) || !c.Arg(0, value, "a float armour")) return false;
    const PlayerData* record = CurrentPlayerRecord(c.Engine());
    const float most = record ? MaxTankArmour(*record) : 0;
    if (!FiniteIn(value, 0, most)) return c.Refuse("armour " + std::to_string(value) + " is not within 0.." + std::to_string(most));
    tank->SetMaxValueHealth(value);
    return true;
}

bool SetBotHealthIndicator(const Call& c) {
    std::string name;
    TankController* tank = c.Tank();
    if (!tank || !c.FromController() || !c.Count(1) || !c.Arg(0, name, "a string name")) return false;
    // One bar per tank: a repeat would stack bars in the team's column.
    if (tank->ingameTankInfo) return c.Refuse("the tank has its health bar already");
    // The name comes from the message, so it is shortened and its markup escaped before it reaches
    // the bar.
    tank->SetBotHealthIndicator(DisplayName(name));
    return true;
}

bool SetNetworkBotParams(const Call& c) {
    std::int32_t bodyId = 0;
    TankController* tank = c.Tank();
    if (!tank || !c.FromMaster() || !c.Count(1) || !c.Arg(0, bodyId, "an int view id") || !c.OwnView(bodyId)) return false;
    if (!c.view.SceneOwned()) return c.Refuse("only a scene-owned tank is a bot");
    // Keeps the bot setup from running twice on one tank, even when the master repeats the call.
    if (tank->driveController && tank->driveController->isAi) return c.Refuse("the tank is a bot already");
    tank->SetNetworkBotParams(bodyId);
    // A bot is driven where the master is; its brain thinks only there.
    c.service.RefreshControl();
    return true;
}

bool DestroyTank(const Call& c) {
    TankController* tank = c.Tank();
    if (!tank || !c.Count(0)) return false;
    // A bot's armour runs out on every machine; a player's only on its owner's.
    if (!c.view.SceneOwned() && !c.FromController()) return false;
    // Any player in the room may report a bot's end, so for a bot this is the only test of the
    // sender.
    if (!c.service.Client().FindPlayer(c.info.sender)) return c.Refuse("the sender is not in the room");
    tank->DestroyTank();
    return true;
}

bool NetworkFire(const Call& c) {
    std::int32_t id = 0;
    TankGun* gun = c.Receiver<TankGun>("tank gun");
    if (!gun || !c.FromController() || !c.Count(1) || !c.Arg(0, id, "an int view id") || !c.OwnView(id)) return false;
    gun->NetworkFire(id);
    return true;
}

bool MoveTrackByDir(const Call& c) {
    std::int32_t dir = 0, id = 0;
    float speed = 0;
    if (!c.FromController() || !c.Count(3) || !c.Arg(0, dir, "an int direction") || !c.Arg(1, speed, "a float speed") ||
        !c.Arg(2, id, "an int view id") || !c.OwnView(id))
        return false;
    // `dir` carries only the sign and `speed` the amount, which is why a negative speed is refused
    // below.
    if (dir != 1 && dir != -1) return c.Refuse("direction " + std::to_string(dir) + " is not 1 or -1");
    if (!FiniteIn(speed, 0, 1000)) return c.Refuse("speed is not within 0..1000 km/h");
    // Movers are searched for among the children too, unlike the tank and the gun; with none found
    // the call is accepted and has no effect.
    for (TrackMover* mover : c.view.GetObject().GetComponentsInChildren<TrackMover>(true)) mover->MoveTrackByDir(dir, speed, id);
    return true;
}

// Two views take part: the call arrives on the round controller's, while the argument names a
// tank's. The sender is therefore tested against the tank's controller; FromController would test
// the round object's.
bool AddPlayerToList(const Call& c) {
    std::int32_t id = 0;
    MultiplayerManager* round = c.Receiver<MultiplayerManager>("round controller");
    if (!round || !c.Count(1) || !c.Arg(0, id, "an int view id")) return false;
    NetworkIdentity* tankView = c.service.FindIdentity(id);
    if (!tankView || !tankView->GetObject().GetComponent<TankController>()) return c.Refuse("view " + std::to_string(id) + " is no tank");
    // A player adds its own tank; the master adds the bots.
    if (c.info.sender != tankView->ControllerActor()) return c.Refuse("the sender does not control tank view " + std::to_string(id));
    round->AddPlayerToList(id);
    return true;
}

// One body for the round calls without arguments. `Action` is a member function fixed at compile
// time, so another call of this kind needs only a row in the table.
template <auto Action>
bool MasterRound(const Call& c) {
    MultiplayerManager* round = c.Receiver<MultiplayerManager>("round controller");
    if (!round || !c.FromMaster() || !c.Count(0)) return false;
    (round->*Action)();
    return true;
}

bool ToGame(const Call& c) {
    Matchmaker* matchmaker = c.Receiver<Matchmaker>("matchmaker");
    if (!matchmaker || !c.FromMaster() || !c.Count(0)) return false;
    matchmaker->ToGame();
    return true;
}

// Built on first use and then kept. The keys are string views, so the names in mp::call must live
// as long as the table.
const std::map<std::string_view, std::function<bool(const Call&)>>& Receivers() {
    static const std::map<std::string_view, std::function<bool(const Call&)>> table{
        {mp::call::ToGame, ToGame},
        {mp::call::AddPlayerToList, AddPlayerToList},
        {mp::call::StartRound, MasterRound<&MultiplayerManager::StartRound>},
        {mp::call::Win, MasterRound<&MultiplayerManager::Win>},
        {mp::call::Lose, MasterRound<&MultiplayerManager::Lose>},
        {mp::call::SetBotHealthIndicator, SetBotHealthIndicator},
        {mp::call::SetMaxValueHealth, SetMaxValueHealth},
        {mp::call::SetNetworkBotParams, SetNetworkBotParams},
        {mp::call::TakeDamage, TakeDamage},
        {mp::call::SyncHealthBar, SyncHealthBar},
        {mp::call::DestroyTank, DestroyTank},
        {mp::call::NetworkFire, NetworkFire},
        {mp::call::MoveTrackByDir, MoveTrackByDir},
        {mp::call::CheckPlayerPrepare, [](const Call&) { return true; }},  // accepted; does nothing
    };
    return table;
}

}  // namespace

void ReceiveCall(NetworkIdentity& view, std::string_view method, const ValueList& args, const af::net::RpcInfo& info) {
    MultiplayerService* service = view.Service();
    // Without a service neither the master nor the controller can be determined, so the call is
    // dropped without a log line.
    if (!service) return;
    const Call call{view, method, args, info, *service};
    const auto& table = Receivers();
    auto receiver = table.find(method);
    if (receiver == table.end()) {
        call.Refuse("no such call");
        return;
    }
    // The result is not used: a refusal has already been logged, and the sender gets no answer
    // from here.
    receiver->second(call);
}

// Takes the strongest tank in the record, not the one that fired, so the ceiling is loose for
// weaker tanks. Damages of 40 and 60, a reach of 50 and a bonus of 12 give 60 + 50 + 12 = 122.
float MaxShellDamage(const PlayerData& record, float bestAmmoBonus) {
    float strongest = 0;
    for (const Tank& tank : record.tanks) strongest = std::max(strongest, tank.tankStats.damage);
    return strongest + UpgradeReach(record, UpgradeData::UpgradeType::damage) + std::max(bestAmmoBonus, 0.0f);
}

// Works like MaxShellDamage but without ammunition: a best armour of 300 and 10 steps of 20 give
// 500.
float MaxTankArmour(const PlayerData& record) {
    float strongest = 0;
    for (const Tank& tank : record.tanks) strongest = std::max(strongest, tank.tankStats.armor);
    return strongest + UpgradeReach(record, UpgradeData::UpgradeType::armor);
}

std::string DisplayName(std::string_view name) {
    // Counted in bytes, not characters, and before escaping, so the returned text can be longer
    // than this.
    constexpr std::size_t Longest = 32;
    // If a two-byte character fills bytes 31 and 32, counting from 0, the cut at 32 falls on its
    // second byte; the loop moves it to 31 and the whole character is dropped.
    std::size_t cut = std::min(name.size(), Longest);
    // Never cut inside a UTF-8 sequence: back off to the start of the character at the cut.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    // Escaping comes after the cut; the other way round, the cut could split an escape sequence.
    const std::string clipped(name.substr(0, cut));
    return af::EscapeMarkup(clipped);
}
