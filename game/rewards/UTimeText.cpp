/*
 * Fills a label with the local time, the network time or both, as currentType asks. The local case
 * is written at once; the other two wait for UTime's callback, which writes either the time or the
 * error text.
 */
#include "game/rewards/UTimeText.h"

#include "game/rewards/RewardClock.h"
#include "game/rewards/UTime.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"

namespace Vex::Utils {

void UTimeText::RunMethod() {
    if (!TimeText) TimeText = GetObject().GetComponent<af::Label>();
    if (!TimeText) return;
    af::Engine& engine = GetEngine();
    if (currentType == TypeTime::local) {
        TimeText->SetText("Local time = " + PlayerPrefsEx::DateTimeToText(LocalNow(engine)));
        return;
    }
    // The label may be gone by the time the answer comes, so the callback holds a handle and
    // checks it rather than keeping the raw pointer.
    af::Handle<af::Label> label(TimeText);
    const bool both = currentType == TypeTime::all;
    Assets::UTime::UTime& time = Assets::UTime::UTime::Instance(engine);
    time.GetUtcTimeAsync([label, both, &engine](bool ok, const std::string& error, DateTime utc) {
        af::Label* l = label.Get();
        if (!l) return;
        if (!ok) return l->SetText(error);
        std::string text = "Network time (UTC+0) = " + PlayerPrefsEx::DateTimeToText(utc);
        if (both) text += "\nTo local time = " + PlayerPrefsEx::DateTimeToText(ToLocalTime(engine, utc));
        l->SetText(text);
    });
    if (both) time.HasConnection([](bool connected) { af::Log::Info(std::string("Connection: ") + (connected ? "True" : "False")); });
}

} // namespace Vex::Utils
