/*
 * Answers each request inside the call itself, so handlers have run by the time Load or Show
 * returns. The counters and the shown list record the requests for a test to check.
 */
#include "ScriptedAdsProvider.h"

namespace af {

void ScriptedAdsProvider::Load(AdsService& service, AdFormat format, const std::string& unit) {
    ++loads;
    if (loadSucceeds)
        service.ReportLoaded(format, unit);
    else
        service.ReportLoadFailed(format, unit, static_cast<int>(AdsService::Error::ProviderFailed));
}

void ScriptedAdsProvider::Show(AdsService& service, AdFormat format, const std::string& unit) {
    ++shows;
    shown.push_back(format);
    const bool rewarded = format == AdFormat::Rewarded;
    // nextOutcome is read and not changed, so the same ending repeats until the test sets another.
    switch (nextOutcome) {
    case Outcome::FailedToDisplay:
        service.ReportDisplayFailed(format, unit, static_cast<int>(AdsService::Error::ProviderFailed));
        return;
    case Outcome::Clicked:
        service.ReportDisplayed(format, unit);
        service.ReportClicked(format, unit);
        if (rewarded) service.ReportReward(unit, "gold", 1);
        service.ReportHidden(format, unit);
        return;
    case Outcome::Completed:
        service.ReportDisplayed(format, unit);
        if (rewarded) service.ReportReward(unit, "gold", 1);
        service.ReportHidden(format, unit);
        return;
    case Outcome::ClosedEarly:
        service.ReportDisplayed(format, unit);
        service.ReportHidden(format, unit);
        return;
    case Outcome::RewardAfterClose:
        service.ReportDisplayed(format, unit);
        // Hidden comes before the reward here, the reverse of Completed, so a test can check how a
        // reward arriving after the close is handled.
        service.ReportHidden(format, unit);
        if (rewarded) service.ReportReward(unit, "gold", 1);
        return;
    }
}

} // namespace af
