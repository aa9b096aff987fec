#pragma once
// The round controller of a multiplayer battle, beside the battle's GameManager: keeps the
// round's tanks (human and bot, by handle), counts the round time down and keeps it in step
// (the master publishes its time every 2 s, the others take it), tells the spawner how many
// bots a side needs, decides the end of the round on the master (a side destroyed, or the time
// out) and sends each player its win or loss, shows this player's result panel with its reward
// (150 gold, 50 for a loss; doubled after a rewarded advertisement) and returns to the menu.
// The remote calls "AddPlayerToList", "StartRound", "Win" and "Lose" reach it through its
// network identity (a scene object); the call receivers check their senders first.
#include <array>
#include <functional>
#include <vector>

#include "game/data/Tank.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/netservice/ClientTypes.h"

namespace af {
class ButtonWidget;
class Label;
class Object;
}
class CamSwitcher;
class TankController;

class MultiplayerManager : public af::Component, private af::net::ClientListener {
public:
    static inline const af::PerRun<MultiplayerManager> instance{};

    std::vector<af::Handle<TankController>> allTanks;
    CamSwitcher* camSwicher = nullptr;
    af::Label* timer = nullptr;
    af::ButtonWidget* toMenuButton = nullptr;
    float _timer = 0;
    bool go = false;
    float syncTimerPeriod = 2;
    float syncTimer = 2;
    af::ButtonWidget* switchCamButton = nullptr;
    af::Object* winPanel = nullptr;
    af::Object* losePanel = nullptr;
    std::array<af::Label*, 2> rewards{};
    std::array<af::ButtonWidget*, 2> doubleRewardButton{};
    std::vector<af::ButtonWidget*> toMenuButtons, rateUsButtons;
    bool rewardClicked = false;
    int reward = 0;
    float money_anim_time = 1;

    static constexpr int WinReward = 150;
    static constexpr int LoseReward = 50;
    static constexpr int TanksPerSide = 6;

    void AddPlayerToList(int viewId);
    void StartRound();
    void Win();
    void Lose();
    int GetNumbersOfBots(Tank::AllyType allyType) const;
    void OnTankDestrroy(TankController& tank);
    void CheckOnEndOfGame(Tank::AllyType team);
    bool AllTeamIsDead(Tank::AllyType team) const;
    bool CheckPlayersPrepare() const;
    void SwitchCam();
    void RateUs();
    void ToMenu();
    void GiveReward();
    void ShowSwitchCamButton();
    static std::string FormatTime(double seconds);

    // The result this player was given, once: the first "Win" or "Lose" decides.
    enum class Outcome { None, Won, Lost };
    Outcome Result() const { return outcome; }
    // Whether this machine (as master) has ended the round and sent the results.
    bool RoundEnded() const { return ended; }
    // The living tanks of a side in the round's list.
    int Living(Tank::AllyType team) const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void TimeOut();
    void TheEnd(const std::vector<Tank::AllyType>& winners);
    void ShowResult(bool won);
    void CountUp();
    bool IsMaster() const;
    void OnPlayerLeftRoom(const af::net::NetPlayer& player) override;

    Outcome outcome = Outcome::None;
    bool ended = false;
    bool checkSides = false;  // a player left: the master looks whether a side is gone
    bool listening = false;
};
