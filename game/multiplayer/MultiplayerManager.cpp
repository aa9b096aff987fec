/*
 * Runs one online round from StartRound to the result panel. Tanks enter allTanks through
 * AddPlayerToList, and OnFrame counts _timer down while go is set. The round ends when a side has
 * no living tank or the time is out; both paths meet in TheEnd, which sends Win or Lose to the
 * owners of the human tanks. On the receiving machine those calls meet in ShowResult, which pays
 * the reward, opens a panel and may offer a second payment through GiveReward. The ended flag
 * limits the sending to once, outcome the paying.
 */
#include "game/multiplayer/MultiplayerManager.h"

#include <algorithm>
#include <cstdio>

#include "game/ads/VexAdsManager.h"
#include "game/battle/CamSwitcher.h"
#include "game/battle/GameManager.h"
#include "game/battle/GuiManager.h"
#include "game/combat/NetworkView.h"
#include "game/combat/TankController.h"
#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/PlayerProperty.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Log.h"
#include "platform/rateus/RateUsPrompt.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/DriveController.h"

namespace {

MultiplayerService* ServiceOf(const af::Engine& engine) { return engine.Service<MultiplayerService>(); }

const char* SideName(Tank::AllyType side) { return side == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy"; }

void Shown(af::Object* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// The starting time comes from the room's RoundDuration property, the same one the master
// overwrites in OnFrame. Without a room, _timer keeps its 0.
void MultiplayerManager::OnCreate() {
    instance.Set(GetEngine(), this);
    if (MultiplayerService* service = ServiceOf(GetEngine())) {
        if (const af::net::RoomState* room = service->Client().CurrentRoom())
            _timer = room->customProperties.GetFloat(RoomProperty::RoundDuration, 0);
    }
    listening = ListenToRoom(GetEngine(), *this);
    if (timer) timer->SetText("00:00");
}

void MultiplayerManager::OnDestroyed() {
    if (listening) StopListening(GetEngine(), *this);
    instance.Clear(GetEngine(), this);
}

// Outside multiplayer mode the widgets stay as they were built. The click handler holds a handle
// instead of this, so a click after the manager is gone does nothing.
void MultiplayerManager::OnFirstFrame() {
    const GameManager* gm = GameManager::instance(GetEngine());
    if (!gm || !gm->playerData || gm->playerData->currentGameMode != GameMode::Multiplayer) return;
    if (toMenuButton) {
        Shown(&toMenuButton->GetObject(), true);
        af::Handle<MultiplayerManager> self(this);
        toMenuButton->onClick.Add([self] {
            if (MultiplayerManager* m = self.Get()) m->ToMenu();
        });
    }
    if (timer) Shown(&timer->GetObject(), true);
    if (gm->guiManager && gm->guiManager->pauseButton) Shown(&gm->guiManager->pauseButton->GetObject(), false);
}

bool MultiplayerManager::IsMaster() const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    return service && service->Client().IsMasterClient();
}

// While go is false the clock reads 00:00 and neither the time nor the side check moves on; that
// holds before StartRound and after the end alike.
void MultiplayerManager::OnFrame() {
    if (!go) {
        if (timer) timer->SetText("00:00");
        return;
    }
    // A machine that is not master leaves checkSides set, so it still makes the check if it
    // becomes master later in the round.
    if (checkSides && IsMaster()) {
        checkSides = false;
        CheckOnEndOfGame(Tank::AllyType::AntiNazy);
        if (go) CheckOnEndOfGame(Tank::AllyType::Nazy);
        if (!go) return;
    }
    if (_timer > 0) {
        const float dt = GetEngine().time.deltaTime;
        _timer -= dt;
        syncTimer -= dt;
        MultiplayerService* service = ServiceOf(GetEngine());
        // Between syncs each machine counts by itself. If the master published 100.0 and a
        // player's own clock says 100.4, the player drops to 100.0 here; when the property is
        // missing it keeps its own time.
        if (syncTimer <= 0 && service) {
            syncTimer = syncTimerPeriod;
            if (!IsMaster()) {
                if (const af::net::RoomState* room = service->Client().CurrentRoom())
                    _timer = room->customProperties.GetFloat(RoomProperty::RoundDuration, _timer);
            } else {
                service->Client().SetRoomProperties({{RoomProperty::RoundDuration, _timer}});
            }
        }
        if (timer) timer->SetText(FormatTime(std::max(_timer, 0.0f)));
    } else if (IsMaster()) {
        // Other machines do nothing at zero and wait for the master's result.
        TimeOut();
    }
}

// The side with more living tanks wins. 4 against 3 names one winner; 3 against 3 names both
// sides, which TheEnd reads as a draw.
void MultiplayerManager::TimeOut() {
    af::Log::Info("ON TIMER END");
    go = false;
    const int a = Living(Tank::AllyType::AntiNazy);
    const int n = Living(Tank::AllyType::Nazy);
    af::Log::Info("AntiNazy " + std::to_string(a) + ", Nazy " + std::to_string(n));
    if (a > n)
        TheEnd({Tank::AllyType::AntiNazy});
    else if (n > a)
        TheEnd({Tank::AllyType::Nazy});
    else
        TheEnd({Tank::AllyType::AntiNazy, Tank::AllyType::Nazy});
}

// A handle whose tank is gone yields null and is not counted, so stale entries in allTanks do not
// change the result.
int MultiplayerManager::Living(Tank::AllyType team) const {
    int count = 0;
    for (const TankController* t : af::Targets(allTanks))
        if (t && t->team == team && !t->IsDestroy()) ++count;
    return count;
}

bool MultiplayerManager::AllTeamIsDead(Tank::AllyType team) const { return Living(team) == 0; }

// The tank must already answer true to IsDestroy here, or Living still counts it and the loss of a
// side's last tank goes unnoticed.
void MultiplayerManager::OnTankDestrroy(TankController& tank) { CheckOnEndOfGame(tank.team); }

// A side with no listed tanks counts as dead too, so asking before both sides are in allTanks
// hands the win to the other one.
void MultiplayerManager::CheckOnEndOfGame(Tank::AllyType team) {
    if (!AllTeamIsDead(team)) return;
    TheEnd({team == Tank::AllyType::AntiNazy ? Tank::AllyType::Nazy : Tank::AllyType::AntiNazy});
}

// winners must hold at least one side, because front() is read when there is no draw. In a draw
// the human tanks' owners get Win and nobody gets Lose.
void MultiplayerManager::TheEnd(const std::vector<Tank::AllyType>& winners) {
    go = false;
    // Once: a destruction reported after the end (a wreck's DestroyTank from another machine,
    // the time-out in the same frame) sends no second result.
    if (ended) return;
    ended = true;
    std::string names;
    for (Tank::AllyType w : winners) names += std::string(names.empty() ? "" : ", ") + SideName(w);
    af::Log::Info("round over; winners: " + names);
    // Each result goes to the owner of a human tank, through this controller's own identity.
    NetworkView* own = GetObject().GetComponent<NetworkView>();
    auto send = [own](TankController& t, const char* method) {
        if (own && t.networkView) own->RpcTo(method, t.networkView->OwnerActor());
    };
    // A tank without a drive controller passes as human, provided it has a network view with a
    // nonzero owner.
    auto human = [](const TankController& t) {
        return !(t.driveController && t.driveController->isAi) && t.networkView && t.networkView->OwnerActor() != 0;
    };
    const bool draw = winners.size() >= 2;
    for (TankController* t : af::Targets(allTanks))
        if (t && human(*t) && (draw || t->team == winners.front())) send(*t, mp::call::Win);
    if (draw) return;
    for (TankController* t : af::Targets(allTanks))
        if (t && human(*t) && t->team != winners.front()) send(*t, mp::call::Lose);
}

// The session must know the view before its id arrives here; an unknown id, or a view without a
// tank, is ignored.
void MultiplayerManager::AddPlayerToList(int viewId) {
    NetworkSession* session = GetEngine().Service<NetworkSession>();
    NetworkView* view = session ? session->FindView(viewId) : nullptr;
    TankController* tank = view ? view->GetObject().GetComponent<TankController>() : nullptr;
    if (!tank) return;
    for (const TankController* t : af::Targets(allTanks))
        if (t == tank) return;  // listed once, however often the call comes
    allTanks.emplace_back(tank);
}

void MultiplayerManager::StartRound() { go = true; }

void MultiplayerManager::Win() { ShowResult(true); }
void MultiplayerManager::Lose() { ShowResult(false); }

void MultiplayerManager::ShowResult(bool won) {
    // One result per round: a repeated call pays nothing and opens nothing.
    if (outcome != Outcome::None) return;
    outcome = won ? Outcome::Won : Outcome::Lost;
    go = false;
    // 0 is the win and 1 the loss in rewards and doubleRewardButton, the order in which
    // BuildRoundHud fills them.
    const int index = won ? 0 : 1;
    af::Log::Info(won ? "WIN" : "LOSE");
    Shown(won ? winPanel : losePanel, true);
    reward = won ? WinReward : LoseReward;
    if (rewards[index]) rewards[index]->SetText(std::to_string(reward));
    GameManager* gm = GameManager::instance(GetEngine());
    if (gm && gm->playerData) gm->playerData->gold += static_cast<float>(reward);
    rewardClicked = false;
    if (af::ButtonWidget* button = doubleRewardButton[static_cast<size_t>(index)]) {
        Shown(&button->GetObject(), true);
        // Clearing first leaves one handler on the button, so one press asks for one
        // advertisement.
        button->onClick.Clear();
        Shown(&button->GetObject(), VexAdsManager::IsAvailableRewarded(GetEngine()));
        af::Handle<MultiplayerManager> self(this);
        af::Handle<af::ButtonWidget> pressed(button);
        // The advertisement may finish after the scene has changed, so both callbacks reach the
        // manager through its handle.
        button->onClick.Add([self, pressed] {
            MultiplayerManager* m = self.Get();
            if (!m) return;
            m->rewardClicked = true;
            if (VexAdsManager* ads = VexAdsManager::Instance(m->GetEngine()))
                ads->ShowRewarded([self] {
                    if (MultiplayerManager* again = self.Get()) again->GiveReward();
                });
            if (af::ButtonWidget* b = pressed.Get()) b->GetObject().SetActive(false);
        });
    }
    if (VexAdsManager* ads = VexAdsManager::Instance(GetEngine())) ads->ShowInterstitial();
    if (gm) gm->SaveProgress();
}

// Pays the base reward a second time, then doubles the number for the label. A win has already
// paid 150; this adds 150 and reward becomes 300. Doubling first would add 300, making 450 in
// total.
void MultiplayerManager::GiveReward() {
    GameManager* gm = GameManager::instance(GetEngine());
    if (gm && gm->playerData) gm->playerData->gold += static_cast<float>(reward);
    reward *= 2;
    if (reward != 0) CountUp();
    if (gm) gm->SaveProgress();
}

// The lambda takes the handle as a parameter because a coroutine copies its parameters into its
// own frame, while captures would be lost with the temporary lambda.
void MultiplayerManager::CountUp() {
    af::Handle<MultiplayerManager> self(this);
    StartRoutine([](af::Handle<MultiplayerManager> me) -> af::Routine {
        float t = 0;
        while (me && t < me->money_anim_time) {
            // The label climbs from the half already shown to the full sum. With reward 300, t = 0
            // gives 150, and t = 0.5 gives v = 150 and so 75 + 150 = 225.
            const int v = static_cast<int>(t / me->money_anim_time * static_cast<float>(me->reward));
            for (af::Label* label : me->rewards)
                if (label) label->SetText(std::to_string(v / 2 + me->reward / 2));
            // The step is per frame, so with money_anim_time 1 the climb takes about 100 frames,
            // whatever their length.
            t += 0.01f;
            co_await af::NextFrame();
        }
        if (!me) co_return;
        for (af::Label* label : me->rewards)
            if (label) label->SetText(std::to_string(me->reward));
    }(self));
}

// Players without a side read as -1 and count for neither. Two players on a side leave 4 bots;
// without a room the answer is the full 6.
int MultiplayerManager::GetNumbersOfBots(Tank::AllyType allyType) const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    int players = 0;
    if (room)
        for (const af::net::NetPlayer& p : room->players)
            if (p.customProperties.GetInt(PlayerProperty::PlayerAllyTeam, -1) == static_cast<int>(allyType)) ++players;
    return TanksPerSide - players;
}

// A side without players passes, since 0 equals 0, and players who have no side yet are not waited
// for. Without a room the answer is false.
bool MultiplayerManager::CheckPlayersPrepare() const {
    const MultiplayerService* service = ServiceOf(GetEngine());
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room) return false;
    for (int side = 0; side < 2; ++side) {
        int players = 0, ready = 0;
        for (const af::net::NetPlayer& p : room->players) {
            if (p.customProperties.GetInt(PlayerProperty::PlayerAllyTeam, -1) != side) continue;
            ++players;
            if (p.customProperties.GetBool(PlayerProperty::PlayerPrepare, false)) ++ready;
        }
        if (players != ready) return false;
    }
    return true;
}

void MultiplayerManager::SwitchCam() {
    if (camSwicher) camSwicher->SwitchCam(allTanks);
}

void MultiplayerManager::ShowSwitchCamButton() {
    if (switchCamButton) switchCamButton->GetObject().SetActive(true);
}

void MultiplayerManager::RateUs() {
    if (af::RateUsPrompt* prompt = GetEngine().Service<af::RateUsPrompt>()) prompt->Show(true);
}

void MultiplayerManager::ToMenu() {
    if (const GameManager* gm = GameManager::instance(GetEngine()); gm && gm->loading) gm->loading->SetActive(true);
    if (MultiplayerService* service = ServiceOf(GetEngine())) service->Client().Disconnect();
    if (!GetEngine().LoadScene("Menu")) GetEngine().Quit();
}

// Fractions are cut, so 125.9 gives 02:05, and a negative time gives 00:00. Minutes wrap at the
// hour: 3600 also gives 00:00.
std::string MultiplayerManager::FormatTime(double seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld", (whole / 60) % 60, whole % 60);
    return text;
}

void MultiplayerManager::OnPlayerLeftRoom(const af::net::NetPlayer& player) {
    af::Log::Info("DELETE PLAYER");
    // Matches are collected first because erasing from allTanks inside the loop over it would
    // invalidate the iteration. The tank objects themselves are not destroyed here.
    std::vector<TankController*> itemsToRemove;
    for (TankController* t : af::Targets(allTanks))
        if (t && t->networkView && t->networkView->OwnerActor() == player.actorNumber) {
            af::Log::Info("itemsToRemove " + t->GetObject().Name());
            itemsToRemove.push_back(t);
        }
    for (TankController* t : itemsToRemove) {
        af::Log::Info("DELETE");
        std::erase_if(allTanks, [t](const af::Handle<TankController>& h) { return h.Get() == t; });
    }
    // A side left without a living tank ends the round; the master (the new one, when the
    // master left) looks at its next frame.
    checkSides = go;
}
