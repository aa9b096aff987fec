/*
 * Turns progress data into a tank's working numbers and runs its armour down to destruction.
 * Statistics are the base values of the tank's own record plus level times step for each upgrade;
 * they go into the fields here, the drive and the health bar. Damage from either TakeDamage
 * overload ends in the CurrentArmor setter, which clamps the value, starts DestroyTank and tells
 * the battle. In multiplayer the same steps are spread by remote calls, with _isDestroy and
 * wrecked keeping repeats harmless. WireKit must have found the drive before statistics are set,
 * because its isAi flag chooses their source.
 */
#include "game/combat/TankController.h"

#include <array>
#include <string>
#include <vector>

#include "game/ai/StatePatternEnemy.h"
#include "game/ai/WreckObstacle.h"
#include "game/battle/DestroyableObject.h"
#include "game/combat/CombatContext.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/NetworkView.h"
#include "game/combat/TankGun.h"
#include "game/data/TextTrim.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

namespace {

// UpgradedStats walks this list, so a statistic left out of it would keep its base value and its
// missing data would go unreported.
constexpr std::array<UpgradeData::UpgradeType, UpgradeData::UpgradeTypeCount> StatOrder{
    UpgradeData::UpgradeType::armor, UpgradeData::UpgradeType::speed, UpgradeData::UpgradeType::damage,
    UpgradeData::UpgradeType::reload, UpgradeData::UpgradeType::detectRadius};

// Returns a reference into the caller's struct, so UpgradedStats can add to the chosen field in
// place.
float& StatOf(TankStats& stats, UpgradeData::UpgradeType type) {
    switch (type) {
    case UpgradeData::UpgradeType::armor: return stats.armor;
    case UpgradeData::UpgradeType::speed: return stats.speed;
    case UpgradeData::UpgradeType::damage: return stats.damage;
    case UpgradeData::UpgradeType::reload: return stats.reload;
    // Leaves the switch for the shared return below, which gives the function a result on every
    // path.
    case UpgradeData::UpgradeType::detectRadius: break;
    }
    return stats.detectRadius;
}

// Names for the log messages of UpgradedStats.
const char* TypeName(UpgradeData::UpgradeType type) {
    switch (type) {
    case UpgradeData::UpgradeType::armor: return "armor";
    case UpgradeData::UpgradeType::speed: return "speed";
    case UpgradeData::UpgradeType::damage: return "damage";
    case UpgradeData::UpgradeType::reload: return "reload";
    case UpgradeData::UpgradeType::detectRadius: return "detectRadius";
    }
    return "?";
}

} // namespace

void TankController::OnCreate() {
    networkView = GetObject().GetComponent<NetworkView>();
    driveController = GetObject().GetComponent<af::DriveController>();
    WireKit();
}

void TankController::OnFirstFrame() {
    // A template may add the kit's parts after this component.
    WireKit();
}

void TankController::WireKit() {
    if (!networkView) networkView = GetObject().GetComponent<NetworkView>();
    if (!driveController) driveController = GetObject().GetComponent<af::DriveController>();
    // Checked on every call, even once the gun is wired, so a drive found late still gets its link
    // back to this tank.
    if (driveController && driveController->TankController() != this) driveController->SetTankController(this);
    // Set only after a gun was found, so a tank whose gun is added later is tried again at the
    // first frame or when statistics are set.
    if (kitWired) return;
    if (af::GunController* gun = Gun()) {
        TankGun* extension = GetObject().GetComponent<TankGun>();
        if (!extension) extension = GetObject().AddComponent<TankGun>();
        extension->Wire(*this, *gun);
        kitWired = true;
    }
}

// The drive's own gun wins; the one on this object is the fallback. Null when neither exists,
// which callers must test.
af::GunController* TankController::Gun() const {
    if (driveController && driveController->Gun()) return driveController->Gun();
    return GetObject().GetComponent<af::GunController>();
}

// The row's figure is added, not multiplied: 40 damage with a row value of 10 gives 50. A shell
// asks for this when it strikes, so the ammunition selected at that moment counts.
float TankController::CurrentDamage() const {
    float bonus = 0;
    if (const af::GunController* gun = Gun())
        if (const af::AmmoRow* row = gun->SelectedRow()) bonus = row->damageMultiplier;
    return _currentamage + bonus;
}

// ---- statistics

Tank* TankController::GetTankByName(const std::string& name) const {
    // Both names are trimmed, so " A " finds "A", and the first match wins. The result points into
    // the progress record itself, so it must not be kept across changes to the tank list.
    PlayerData* record = CurrentPlayerRecord(GetEngine());
    if (!record) return nullptr;
    const std::string_view wanted = TrimText(name);
    for (Tank& tank : record->tanks)
        if (TrimText(tank.tankName) == wanted) return &tank;
    return nullptr;
}

int TankController::GetUpgradeLevel(UpgradeData::UpgradeType upgradeType) const {
    return GetUpgradeLevel(upgradeType, tankNameKey);
}

// An unknown tank or upgrade reads as level 0, the same as one not yet bought.
int TankController::GetUpgradeLevel(UpgradeData::UpgradeType upgradeType, const std::string& name) const {
    const Tank* tank = GetTankByName(name);
    const UpgradeProgress* progress = tank ? tank->FindProgress(upgradeType) : nullptr;
    return progress ? progress->upgradeProgress : 0;
}

float TankController::GetUpgradeValue(UpgradeData::UpgradeType upgradeType) const {
    return GetUpgradeValue(upgradeType, tankNameKey);
}

// The bonus is linear: a step of 10 at level 3 gives 30. A missing row gives 0, just like level 0.
float TankController::GetUpgradeValue(UpgradeData::UpgradeType upgradeType, const std::string& name) const {
    const PlayerData* record = CurrentPlayerRecord(GetEngine());
    const UpgradeData* row = record ? record->FindUpgradeData(upgradeType) : nullptr;
    if (!row) return 0;
    return row->nextValueStep * static_cast<float>(GetUpgradeLevel(upgradeType, name));
}

// Base values come from this tank and upgrade levels from `upgradesOf`, which may be another tank:
// base armour 200 here, with a step of 10 and level 3 there, gives 230.
bool TankController::UpgradedStats(const std::string& upgradesOf, TankStats& out) const {
    const PlayerData* record = CurrentPlayerRecord(GetEngine());
    const Tank* own = GetTankByName(tankNameKey);
    const Tank* upgraded = GetTankByName(upgradesOf);
    const std::string where = "tank '" + GetObject().Name() + "'";
    if (!record || !own || !upgraded) {
        af::Log::Error(where + ": no tank named '" + (own ? upgradesOf : tankNameKey) +
                       "' in the progress record; statistics not set");
        return false;
    }
    // Works on a copy, so a failure halfway leaves both the record and `out` untouched.
    TankStats stats = own->tankStats;
    for (UpgradeData::UpgradeType type : StatOrder) {
        // GetUpgradeValue would turn missing data into a bonus of 0, so the gap has to be caught
        // here to be reported.
        if (!record->FindUpgradeData(type) || !upgraded->FindProgress(type)) {
            af::Log::Error(where + ": no upgrade row or level for " + TypeName(type) + " of '" + upgradesOf +
                           "'; statistics not set");
            return false;
        }
        StatOf(stats, type) += GetUpgradeValue(type, upgradesOf);
    }
    out = stats;
    return true;
}

void TankController::ShowArmorOnIndicator(bool showName) {
    if (!ingameTankInfo) return;
    ingameTankInfo->MaxValue(_baseArmor);
    ingameTankInfo->Value(_baseArmor);
    if (ingameTankInfo->playerName) ingameTankInfo->playerName->GetObject().SetActive(showName);
}

void TankController::SetStats() {
    // The drive must be known before isAi is read; without one the tank counts as a player's.
    WireKit();
    if (driveController && driveController->isAi)
        SetBotStats();
    else
        SetPlayerStats();
}

// On failure the previous numbers all stay, since nothing is written before UpgradedStats
// succeeds.
void TankController::SetPlayerStats() {
    TankStats stats;
    if (!UpgradedStats(tankNameKey, stats)) return;
    _baseArmor = stats.armor;
    _baseSpeed = stats.speed;
    _baseDamage = stats.damage;
    _baseReload = stats.reload;
    _baseDetectRadius = stats.detectRadius;
    // The base has to be set first, as the setter caps armour at it: with _baseArmor still 0, a
    // value of 300 would become 0.
    CurrentArmor(_baseArmor);
    _currentamage = _baseDamage;
    _currentReload = _baseReload;
    _detectRadius = _baseDetectRadius;
    if (driveController) driveController->maxSpeed = _baseSpeed;
    ShowArmorOnIndicator(InMultiplayerBattle(GetEngine()));
}

void TankController::SetBotStats() {
    // A bot gets the upgrades the local player bought for the tank the player drives.
    const GameManager* gm = GameManager::instance(GetEngine());
    // The player's tank must be registered with the game manager before bots take their
    // statistics.
    if (!gm || !gm->playerController) {
        af::Log::Error("bot '" + GetObject().Name() + "': no player tank to take upgrades from; statistics not set");
        return;
    }
    TankStats stats;
    if (!UpgradedStats(gm->playerController->tankNameKey, stats)) return;
    _baseArmor = stats.armor;
    _baseSpeed = stats.speed;
    _baseDamage = stats.damage;
    _baseReload = stats.reload;
    _baseDetectRadius = stats.detectRadius;
    CurrentArmor(_baseArmor);
    _currentamage = _baseDamage;
    _currentReload = _baseReload;
    if (driveController) driveController->maxSpeed = _baseSpeed;
    ShowArmorOnIndicator(false);
}

// Takes the numbers as given, without the progress record, and leaves the name on the bar as it
// was.
void TankController::SetDefaultStats(float armor, float speed, float damage, float reload, float detecRadius) {
    WireKit();
    _baseArmor = armor;
    _baseSpeed = speed;
    _baseDamage = damage;
    _baseReload = reload;
    _baseDetectRadius = detecRadius;
    CurrentArmor(armor);
    _currentamage = _baseDamage;
    _currentReload = _baseReload;
    if (driveController) driveController->maxSpeed = _baseSpeed;
    if (ingameTankInfo) {
        ingameTankInfo->MaxValue(_baseArmor);
        ingameTankInfo->Value(_baseArmor);
    }
}

// ---- armour and destruction

void TankController::CurrentArmor(float value) {
    // Only a value below 0 destroys: 30 armour less 30 damage leaves a living tank at 0, while 31
    // damage gives -1, stored as 0.
    _currentArmor = value;
    if (value < 0) {
        _currentArmor = 0;
        // Further hits on a destroyed tank stop here, so the enemy total drops once and the battle
        // is lost once.
        if (!_isDestroy) {
            GameManager* gm = GameManager::instance(GetEngine());
            const bool multiplayer = InMultiplayerBattle(GetEngine());
            // A tank without a network identity cannot be addressed remotely, so it is destroyed
            // locally even in a multiplayer battle.
            if (!multiplayer || !networkView)
                DestroyTank();
            else
                networkView->Rpc("DestroyTank", NetworkView::RpcTarget::All);

            const bool ai = driveController && driveController->isAi;
            if (!multiplayer) {
                if (ai) {
                    // Allied bots do not count against the enemy total.
                    if (gm && gm->playerController && team != gm->playerController->team)
                        gm->EnemyAmount(gm->EnemyAmount() - 1);
                } else if (gm && gm->playerController == this) {
                    gm->Lose();
                }
            } else if (!ai && networkView && networkView->IsMine()) {
                // Only the machine that controls the destroyed player tank offers the camera
                // switch.
                if (NetworkSession* session = GetEngine().Service<NetworkSession>()) session->ShowSwitchCamButton();
            }
        }
    } else if (value > _baseArmor) {
        // Armour cannot exceed the base, so a negative damage value repairs up to that limit and
        // no further.
        _currentArmor = _baseArmor;
    }
    // Runs on every path, so the bar gets the clamped value and drops to 0 for a destroyed tank.
    if (ingameTankInfo) ingameTankInfo->Value(_currentArmor);
}

void TankController::DestroyTank() {
    // Once per tank, whoever calls: in multiplayer every machine that saw the armour run out
    // sends this to all, so it arrives more than once.
    if (wrecked) return;
    wrecked = true;
    _isDestroy = true;
    if (driveController) driveController->controllable = false;
    if (af::GunController* gun = Gun()) gun->controllable = false;
    af::Object& self = GetObject();
    // The tank is inactive before its wreck is created at the same position and rotation, so the
    // two are not active together.
    self.SetActive(false);
    if (!destroyedModel.empty())
        if (af::Object* wreck = GetEngine().Instantiate(destroyedModel, self.Position(), self.Rotation()))
            WreckObstacle::Mark(*wreck);
    NetworkSession* session = GetEngine().Service<NetworkSession>();
    // Every machine runs this method, but the round's bookkeeping belongs to the master client
    // alone; offline there is no session and the step is skipped.
    if (session && session->IsMasterClient()) session->OnTankDestrroy(*this);
}

// For hits outside multiplayer, or on tanks without a network identity; nothing is sent from here.
void TankController::TakeDamage(float dmg) { CurrentArmor(_currentArmor - dmg); }

// ---- remote calls of multiplayer

void TankController::TakeDamage(int id, float dmg) {
    // Remote receiver of Projectile::DealDamage. It runs on the owner's machine for a player's
    // tank and on all machines for a bot, and ignores an id other than its own.
    if (!networkView || id != networkView->ViewId()) return;
    CurrentArmor(_currentArmor - dmg);
    networkView->Rpc("SyncHealthBar", NetworkView::RpcTarget::Others, {id, dmg});
}

void TankController::SyncHealthBar(int viewId, float value) {
    // A bot's damage has already been taken on every machine, and each of them sends this call.
    // With three machines, every bar would otherwise fall three times for one hit.
    if (driveController && driveController->isAi) return;
    NetworkSession* session = GetEngine().Service<NetworkSession>();
    NetworkView* view = session ? session->FindView(viewId) : nullptr;
    TankController* tank = view ? view->GetObject().GetComponent<TankController>() : nullptr;
    // Only the bar follows the owner's damage; this machine's armour value stays.
    if (tank && tank->ingameTankInfo) tank->ingameTankInfo->Value(tank->ingameTankInfo->Value() - value);
}

void TankController::SetMaxValueHealth(float value) {
    if (!ingameTankInfo) return;
    ingameTankInfo->MaxValue(value);
    ingameTankInfo->Value(value);
}

// Creates the bar for this tank's side and keeps the link to it. Its maximum is not set here; the
// statistics methods or SetMaxValueHealth fill it.
void TankController::SetBotHealthIndicator(const std::string& playerName) {
    GameManager* gm = GameManager::instance(GetEngine());
    if (!gm) return;
    const bool left = team == Tank::AllyType::AntiNazy;
    af::Object* bar = GetEngine().Instantiate(left ? gm->ingameTankInfoLeft : gm->ingameTankInfoRight, {},
                                              af::Quat::Identity(), left ? gm->leftTeamContainer : gm->rightTeamContainer);
    if (!bar) return;
    ingameTankInfo = bar->GetComponentInChildren<IngameTankInfo>(true);
    if (ingameTankInfo && ingameTankInfo->playerName) {
        ingameTankInfo->playerName->SetText(playerName);
        // The name is what this bar is for: another player's tank shows it as a bot's does.
        ingameTankInfo->playerName->GetObject().SetActive(true);
    }
}

// Each call adds a list entry and, once the view is found, one enemy to the total, so it belongs
// once to each bot.
void TankController::SetNetworkBotParams(int bodyId) {
    GameManager* gm = GameManager::instance(GetEngine());
    if (!gm) return;
    gm->allTanks.push_back(this);
    NetworkSession* session = GetEngine().Service<NetworkSession>();
    NetworkView* view = session ? session->FindView(bodyId) : nullptr;
    if (!view) return;
    af::Object& bot = view->GetObject();
    if (!bot.GetComponent<StatePatternEnemy>()) bot.AddComponent<StatePatternEnemy>();
    // The drive is initialised before SetStats, which reads its isAi flag and writes its top
    // speed.
    if (auto* drive = bot.GetComponent<af::DriveController>()) drive->Initialize();
    if (auto* tank = bot.GetComponent<TankController>()) tank->SetStats();
    gm->EnemyAmount(gm->EnemyAmount() + 1);
    if (auto* body = bot.GetComponent<af::Body>()) body->SetAngularDrag(0.05f);
    if (ingameTankInfo) {
        ingameTankInfo->MaxValue(_baseArmor);
        ingameTankInfo->Value(_baseArmor);
        // SetStats hides the name on a bot's bar, so it is shown again afterwards.
        if (ingameTankInfo->playerName) ingameTankInfo->playerName->GetObject().SetActive(true);
    }
}

// ---- breakable props

void TankController::OnTriggerEntered(af::Collider& other) {
    af::Object& touched = other.GetObject();
    // The collider may sit on a child part, so the prop is sought up through the parents, and
    // Break is told which part was touched.
    if (DestroyableObject* prop = touched.GetComponentInParent<DestroyableObject>()) prop->Break(touched);
}
