#pragma once
// One upgradable characteristic: the first step's price, the step limit and what a step adds.
// Every characteristic grows linearly by nextValueStep per level; there are no level tables.
#include <cstdint>

struct UpgradeData {
    enum class UpgradeType : std::int32_t {
        armor = 0,
        speed = 1,
        damage = 2,
        reload = 3,
        detectRadius = 4,
    };
    // The number of names in UpgradeType: a new tank gets one progress entry per name.
    static constexpr int UpgradeTypeCount = 5;

    UpgradeType upgradeType = UpgradeType::armor;
    std::int32_t upgradeStartPrice = 0;
    std::int32_t upgradeMaxSteps = 0;
    float nextValueStep = 0.0f;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("upgradeType", upgradeType);
        ar("upgradeStartPrice", upgradeStartPrice);
        ar("upgradeMaxSteps", upgradeMaxSteps);
        ar("nextValueStep", nextValueStep);
    }
    static constexpr const char* TypeName = "UpgradeData";
};
