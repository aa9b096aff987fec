/*
 * Turns one value held by the daily-reward script into the text of a label. A refresh looks up the
 * script, picks the value named by currentType, formats it and writes it to the label; the two
 * countdown kinds also leave their span in the time field. A refresh that lacks the label or the
 * script changes nothing, so the label keeps its old text.
 */
#include "game/rewards/DailyRewardText.h"

#include <cstdlib>

#include "game/rewards/DailyRewardScript.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"

namespace Vex::Plugins::DailyReward {
namespace {

// The sign goes on after the padding, so -5 gives "-05" and not "-5" counted as two characters.
std::string Two(long long v) {
    std::string digits = std::to_string(std::llabs(v));
    if (digits.size() < 2) digits.insert(0, "0");
    return (v < 0 ? "-" : "") + digits;
}

} // namespace

// 93784 s is 1 day, 2 h, 3 min and 4 s and gives "02:03:04"; -65 s gives "00:-01:-05", as the sign
// is set per component.
std::string DailyRewardText::SpanText(std::chrono::seconds span) {
    const long long total = span.count();  // components keep the span's sign, as they truncate
    return Two(total / 3600 % 24) + ":" + Two(total / 60 % 60) + ":" + Two(total % 60);
}

void DailyRewardText::OnCreate() {
    if (!_text) _text = GetObject().GetComponent<af::Label>();
    RunOnState::OnCreate();
}

void DailyRewardText::RunMethod() {
    if (!_text) _text = GetObject().GetComponent<af::Label>();
    DailyRewardScript* script = DailyRewardScript::instance(GetEngine());
    if (!_text || !script) return;
    using Vex::Utils::PlayerPrefsEx;
    std::string text;
    switch (currentType) {
    case InfoType::Money: text = "Money " + std::to_string(script->money()); break;
    case InfoType::TimeToReward:
        time = script->GetTimeToReward();
        text = "TimeToReward: " + SpanText(time);
        break;
    case InfoType::TimeToCountdown:
        time = script->GetTimeToCountdown();
        text = "TimeToCountdown: " + SpanText(time);
        break;
    case InfoType::Now: text = "Now: " + PlayerPrefsEx::DateTimeToText(script->now); break;
    case InfoType::lastDailyReward:
        text = "lastDailyReward: " + PlayerPrefsEx::DateTimeToText(script->lastDailyReward());
        break;
    case InfoType::nextDailyReward:
        text = "nextDailyReward: " + PlayerPrefsEx::DateTimeToText(script->nextDailyReward());
        break;
    case InfoType::nextCountdownStart:
        text = "nextCountdownStart: " + PlayerPrefsEx::DateTimeToText(script->nextCountdownStart());
        break;
    case InfoType::rewardDaysCount: text = "rewardDaysCount: " + std::to_string(script->rewardDaysCount()); break;
    }
    _text->SetText(text);
}

} // namespace Vex::Plugins::DailyReward
