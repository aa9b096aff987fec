#pragma once
// A battle in miniature for the combat and AI rules: an engine with a physics world, the
// ammunition table, a small catalogue, a GameManager built from its public fields, and simple
// tanks (a box hull with the kit's drive and gun and a TankController) that float where they
// are put, so rays and shells meet them where the test expects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/battle/GameManager.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/AmmoTable.h"
#include "platform/vehicle/DriveController.h"
#include "platform/vehicle/GunController.h"

namespace combat_test {

using af::Vec3;

// Row 0 is the standard shell (infinite), row 1 the special one (bought, +60 damage).
inline nlohmann::json AmmoDocument() {
    return nlohmann::json::parse(R"({"rows": [
      {"name": "Standard", "projectile": "StdShell", "velocity": 150, "recoilForce": 0,
       "explosionPrefab": "Blast", "explosionForce": 300000, "explosionRadius": 5,
       "lifeTimeOfTheProjectile": 5, "fireSound": "fire", "damageMultiplier": 0, "infinityAmmo": true},
      {"name": "Special", "projectile": "SpecialShell", "velocity": 200, "recoilForce": 0,
       "explosionPrefab": "Blast", "explosionForce": 200000, "explosionRadius": 3,
       "lifeTimeOfTheProjectile": 4, "fireSound": "fire", "damageMultiplier": 60,
       "infinityAmmo": false, "price": 40}
    ]})");
}

// Tank types of both sides and one upgrade row per characteristic; reload gets faster per step.
inline PlayerData Catalogue() {
    PlayerData record;
    auto addTank = [&](const std::string& name, Tank::AllyType side, TankStats stats) {
        Tank tank;
        tank.tankName = name;
        tank.allyType = side;
        tank.tankStats = stats;
        tank.unlock = true;
        record.tanks.push_back(tank);
    };
    addTank("T-34", Tank::AllyType::AntiNazy, {100, 40, 30, 2, 60});
    addTank(" Tiger ", Tank::AllyType::Nazy, {150, 30, 45, 3, 50});
    auto addRow = [&](UpgradeData::UpgradeType type, float step) {
        UpgradeData row;
        row.upgradeType = type;
        row.upgradeMaxSteps = 10;
        row.nextValueStep = step;
        record.upgradeData.push_back(row);
    };
    addRow(UpgradeData::UpgradeType::armor, 10);
    addRow(UpgradeData::UpgradeType::speed, 2);
    addRow(UpgradeData::UpgradeType::damage, 5);
    addRow(UpgradeData::UpgradeType::reload, -0.25f);
    addRow(UpgradeData::UpgradeType::detectRadius, 4);
    record.currentPlayerTank = &record.tanks[0];
    record.ammoAmount = 3;
    return record;
}

// Tags every copy of the rig's effect templates so the tests can count them.
class Marker : public af::Component {
public:
    explicit Marker(std::string kind) : kind(std::move(kind)) {}
    std::string kind;
};

struct RigTank {
    af::Object* root = nullptr;
    af::Body* body = nullptr;
    af::DriveController* drive = nullptr;
    af::GunController* gun = nullptr;
    TankController* controller = nullptr;
    IngameTankInfo* info = nullptr;
    af::Object* outlet = nullptr;
};

class CombatRig : public ::testing::Test {
protected:
    af::Engine engine;
    af::PhysicsWorld& world = engine.AddService<af::PhysicsWorld>();
    af::AmmoTable& ammo = engine.AdoptService<af::AmmoTable>(af::AmmoTable::FromJson(AmmoDocument(), "test ammo"));
    PlayerData record = Catalogue();
    GameManager* gm = nullptr;

    CombatRig() {
        world.SetGravity(Vec3::Zero());
        for (const char* shell : {"StdShell", "SpecialShell", "StrayShell"})
            engine.RegisterTemplate(shell, [](af::Engine& e) {
                af::Object* o = e.CreateObject("shell");
                o->AddComponent<af::SphereCollider>()->radius = 0.2f;
                o->AddComponent<af::Body>()->SetMass(10);
                o->AddComponent<Projectile>();
                return o;
            });
        for (const char* effect : {"Blast", "Wreck", "Splinters"})
            engine.RegisterTemplate(effect, [effect](af::Engine& e) {
                af::Object* o = e.CreateObject(effect);
                o->AddComponent<Marker>(effect);
                return o;
            });
    }

    int Count(const std::string& kind) const {
        int n = 0;
        for (Marker* m : engine.FindAll<Marker>())
            if (m->kind == kind) ++n;
        return n;
    }

    // A battle controller in `mode`, the rig's record and a message line; no spawner, so it
    // places nothing itself.
    GameManager* MakeBattle(GameMode mode = GameMode::Battlefield) {
        record.currentGameMode = mode;
        af::Object* hub = engine.CreateObject("battle");
        gm = hub->AddComponent<GameManager>();
        gm->playerData = &record;
        af::Object* line = engine.CreateObject("message", hub);
        popupLabel = line->AddComponent<af::Label>();
        gm->popupInfo = line->AddComponent<PopupInfo>();
        gm->popupInfo->label = popupLabel;
        line->SetActive(false);
        af::Object* ammoLabel = engine.CreateObject("ammo label", hub);
        gm->additionalAmmoAmountLabel = ammoLabel->AddComponent<af::Label>();
        af::Object* cooldown = engine.CreateObject("cooldown", hub);
        gm->cooldownIndicator = cooldown->AddComponent<af::ImageView>();
        return gm;
    }
    af::Label* popupLabel = nullptr;

    // A health bar like the HUD's: the bar image, the percentage and the name.
    IngameTankInfo* MakeBar() {
        af::Object* bar = engine.CreateObject("bar");
        auto* info = bar->AddComponent<IngameTankInfo>(std::vector<af::UiColor>{
            {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}});
        info->indicator = engine.CreateObject("fill", bar)->AddComponent<af::ImageView>();
        info->valueLabel = engine.CreateObject("percent", bar)->AddComponent<af::Label>();
        info->playerName = engine.CreateObject("name", bar)->AddComponent<af::Label>();
        return info;
    }

    // A tank floating with its root at `position`, facing `yaw` degrees (0 = +Z): a 3 x 2.5 x 6
    // hull whose bottom is at the root, the barrel outlet 2 units up and 4 ahead. The AI flag is
    // set as a template would.
    RigTank MakeTank(const std::string& key, Tank::AllyType team, const Vec3& position, bool ai = false,
                     float yaw = 0) {
        RigTank t;
        t.root = engine.CreateObject("tank " + key);
        t.root->localPosition = position;
        t.root->localRotation = af::Quat::AngleAxis(yaw, Vec3::Up());
        auto* hull = t.root->AddComponent<af::BoxCollider>();
        hull->size = {3, 2.5f, 6};
        hull->center = {0, 1.25f, 0};
        t.body = t.root->AddComponent<af::Body>();
        t.body->SetMass(30000);
        t.drive = t.root->AddComponent<af::DriveController>();
        t.drive->isAi = ai;
        t.gun = t.root->AddComponent<af::GunController>();
        af::Object* turret = engine.CreateObject("turret", t.root);
        turret->localPosition = {0, 1.8f, 0};
        af::Object* mainGun = engine.CreateObject("gun", turret);
        mainGun->localPosition = {0, 0.2f, 1};
        t.outlet = engine.CreateObject("outlet", mainGun);
        t.outlet->localPosition = {0, 0, 3};
        t.gun->SetParts(turret, mainGun, t.outlet);
        t.controller = t.root->AddComponent<TankController>();
        t.controller->tankNameKey = key;
        t.controller->team = team;
        t.controller->destroyedModel = "Wreck";
        return t;
    }

    // A tank with its statistics set through SetDefaultStats and a health bar.
    RigTank ArmedTank(Tank::AllyType team, const Vec3& position, bool ai = false, float yaw = 0) {
        RigTank t = MakeTank(team == Tank::AllyType::AntiNazy ? "T-34" : "Tiger", team, position, ai, yaw);
        t.info = MakeBar();
        t.controller->ingameTankInfo = t.info;
        t.controller->SetDefaultStats(100, 40, 30, 2, 60);
        return t;
    }

    void Frames(int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) engine.Frame(dt);
    }
};

} // namespace combat_test
