#pragma once
// The gold of each day of the daily-reward streak, authored in assets/daily-reward.json.
#include <filesystem>
#include <vector>

namespace Vex::Plugins::DailyReward {

struct DailyRewardTable {
    static constexpr const char* FileName = "daily-reward.json";
    static constexpr int Days = 7;

    std::vector<int> dailyRewardWeek{100, 200, 300, 400, 500, 600, 700};

    // Throws af::DataError naming the file and the key: exactly seven whole amounts, 0..100000.
    static DailyRewardTable Load(const std::filesystem::path& file);
};

} // namespace Vex::Plugins::DailyReward
