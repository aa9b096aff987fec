#pragma once
// The "rate us" prompt: a small card asking the player to rate the game in the store, with
// "Rate now", "Later" and "Never". A normal request shows it only until the player has rated or
// declined; a forced request shows it always. "Rate now" opens the game's store page.
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"

namespace af {

class RateUsPrompt {
public:
    static constexpr const char* AnsweredKey = "RateUsAnswered";

    explicit RateUsPrompt(Engine& engine);
    ~RateUsPrompt();

    void Show(bool forced);
    // True: Show does nothing (a session that only watches, such as a replay's).
    bool silenced = false;
    bool IsShowing() const { return static_cast<bool>(card); }
    int TimesShown() const { return timesShown; }
    Object* Card() const { return card.Get(); }

    // The answers, as the card's buttons give them.
    void RateNow();
    void Later();
    void Never();

    // market://details?id=<package identifier>
    static std::string StoreAddress();

private:
    void Hide();
    bool Answered() const;
    void MarkAnswered();

    Engine& engine;
    Handle<Object> card;
    int timesShown = 0;
};

} // namespace af
