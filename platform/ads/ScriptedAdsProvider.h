#pragma once
// A provider whose answers a test decides: whether loads succeed, and how each shown
// advertisement ends. Answers are delivered at once, in the order a real network sends them.
#include <vector>

#include "AdsService.h"

namespace af {

class ScriptedAdsProvider : public AdsProvider {
public:
    enum class Outcome {
        Completed,       // displayed, reward (rewarded only), hidden
        ClosedEarly,     // displayed, hidden: no reward
        RewardAfterClose,  // displayed, hidden, then the reward arrives late
        FailedToDisplay,
        Clicked,         // displayed, clicked, then as Completed
    };

    bool loadSucceeds = true;
    Outcome nextOutcome = Outcome::Completed;
    int loads = 0;
    int shows = 0;
    std::vector<AdFormat> shown;

    void Load(AdsService& service, AdFormat format, const std::string& unit) override;
    void Show(AdsService& service, AdFormat format, const std::string& unit) override;
};

} // namespace af
