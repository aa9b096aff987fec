#include "PlayerDataJson.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

template <typename E>
int Value(E e) {
    return static_cast<int>(e);
}

json StatsJson(const TankStats& s) {
    return {{"armor", s.armor}, {"speed", s.speed}, {"damage", s.damage}, {"reload", s.reload},
            {"detectRadius", s.detectRadius}};
}

json TankJson(const Tank& tank) {
    json progress = json::array();
    for (const auto& entry : tank.upgradeProgress)
        progress.push_back({{"upgradeType", Value(entry.upgradeType)}, {"upgradeProgress", entry.upgradeProgress}});
    return {{"tankName", tank.tankName},   {"allyType", Value(tank.allyType)},
            {"price", tank.price},         {"unlock", tank.unlock},
            {"tankStats", StatsJson(tank.tankStats)}, {"upgradeProgress", std::move(progress)}};
}

json CrewJson(const TankCrew& crew) {
    json members = json::array();
    for (const auto& member : crew.tankCrewMembers) {
        json setups = json::array();
        for (const auto& variant : member.setup) {
            json bonuses = json::array();
            for (const auto& bonus : variant.bonus)
                bonuses.push_back({{"bonusType", Value(bonus.bonusType)}, {"bonusValue", bonus.bonusValue}});
            setups.push_back({{"bonus", std::move(bonuses)},
                              {"price", variant.price},
                              {"unlock", variant.unlock},
                              {"current", variant.current}});
        }
        members.push_back({{"tankMemberType", Value(member.tankMemberType)},
                           {"upgradeProgress", member.upgradeProgress},
                           {"setup", std::move(setups)}});
    }
    return {{"tankCrewMembers", std::move(members)}};
}

} // namespace

json ToJson(const PlayerData& record) {
    json upgradeData = json::array();
    for (const auto& row : record.upgradeData)
        upgradeData.push_back({{"upgradeType", Value(row.upgradeType)},
                               {"upgradeStartPrice", row.upgradeStartPrice},
                               {"upgradeMaxSteps", row.upgradeMaxSteps},
                               {"nextValueStep", row.nextValueStep}});
    json tanks = json::array();
    for (const auto& tank : record.tanks) tanks.push_back(TankJson(tank));
    json missions = json::array();
    for (const auto& mission : record.missions)
        missions.push_back({{"mapKey", mission.mapKey},
                            {"missionName", mission.missionName},
                            {"reward", mission.reward},
                            {"unlock", mission.unlock}});
    return {{"gold", record.gold},
            {"ammoAmount", record.ammoAmount},
            {"repairKit", {{"amount", record.repairKit.amount}, {"price", record.repairKit.price}}},
            {"upgradeData", std::move(upgradeData)},
            {"tanks", std::move(tanks)},
            {"missions", std::move(missions)},
            {"tankCrew", CrewJson(record.tankCrew)}};
}
