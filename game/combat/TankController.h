#pragma once
// The combat state of every tank: its statistics from the player's progress, armour and damage,
// destruction (once) and the wreck, the bookkeeping that tells the battle about it, and the
// receivers of the per-tank remote calls of multiplayer. Sits on the tank's root object beside
// the kit's drive and gun controllers, which it configures and switches off when destroyed.
#include <string>

#include "game/data/Tank.h"
#include "game/data/UpgradeData.h"
#include "platform/engine/Component.h"

namespace af {
class DriveController;
class GunController;
class Collider;
class Object;
}

class IngameTankInfo;
class Detecter;
class NetworkView;

class TankController : public af::Component {
public:
    std::string tankNameKey;
    Tank::AllyType team = Tank::AllyType::AntiNazy;
    std::string destroyedModel;  // wreck template
    IngameTankInfo* ingameTankInfo = nullptr;
    Detecter* detecter = nullptr;
    NetworkView* networkView = nullptr;  // multiplayer identity, when the tank has one

    float _baseArmor = 0, _baseDamage = 0, _baseSpeed = 0, _baseReload = 0, _baseDetectRadius = 0;
    float _currentArmor = 0;
    float _currentamage = 0;
    float _currentReload = 0;
    float _detectRadius = 0;
    bool _isDestroy = false;
    af::DriveController* driveController = nullptr;

    float CurrentArmor() const { return _currentArmor; }
    void CurrentArmor(float value);
    // Damage per shell plus the damage bonus of the ammunition selected on this tank's gun.
    float CurrentDamage() const;
    void CurrentDamage(float value) { _currentamage = value; }
    float CurrentReload() const { return _currentReload; }
    void CurrentReload(float value) { _currentReload = value; }
    float CurrentDetectRadius() const { return _detectRadius; }
    void CurrentDetectRadius(float value) { _detectRadius = value; }
    bool IsDestroy() const { return _isDestroy; }
    void IsDestroy(bool value) { _isDestroy = value; }

    af::GunController* Gun() const;

    void SetStats();
    void SetPlayerStats();
    void SetBotStats();
    void SetDefaultStats(float armor, float speed, float damage, float reload, float detecRadius);
    // Null when no tank of the progress record has that (trimmed) name.
    Tank* GetTankByName(const std::string& name) const;
    int GetUpgradeLevel(UpgradeData::UpgradeType upgradeType) const;
    int GetUpgradeLevel(UpgradeData::UpgradeType upgradeType, const std::string& name) const;
    float GetUpgradeValue(UpgradeData::UpgradeType upgradeType) const;
    float GetUpgradeValue(UpgradeData::UpgradeType upgradeType, const std::string& name) const;

    void TakeDamage(float dmg);
    void TakeDamage(int id, float dmg);
    void SyncHealthBar(int viewId, float value);
    void SetMaxValueHealth(float value);
    void SetBotHealthIndicator(const std::string& playerName);
    void SetNetworkBotParams(int bodyId);
    // Switches the tank off and drops its wreck; only the first call acts.
    void DestroyTank();

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEntered(af::Collider& other) override;

private:
    // Hooks this tank's numbers into the kit's drive and gun; safe to repeat.
    void WireKit();
    // The five base statistics plus the upgrades of the tank named `upgradesOf`; false (and
    // logged) when the progress record lacks the tank, a level or an upgrade row.
    bool UpgradedStats(const std::string& upgradesOf, TankStats& out) const;
    void ShowArmorOnIndicator(bool showName);

    bool kitWired = false;
    bool wrecked = false;  // DestroyTank has run (apart from _isDestroy, which others may set)
};
