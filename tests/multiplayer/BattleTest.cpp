// An online battle of two players in one process, through the relay the first one hosts: the
// map on both, each player's tank, the master's bots up to six a side, the clock in step, the
// streams, hits and destructions counted once, the end of the round once, and the receivers'
// refusals of calls from the wrong sender.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MultiplayerRuns.h"
#include "game/ai/StatePatternEnemy.h"
#include "game/battle/Area.h"
#include "game/battle/GameManager.h"
#include "game/battle/MissionManager.h"
#include "game/combat/Detecter.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/Projectile.h"
#include "game/combat/TankController.h"
#include "game/multiplayer/CallReceivers.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/NetworkIdentity.h"
#include "game/multiplayer/NetworkSpawner.h"
#include "game/multiplayer/PlayerProperty.h"
#include "game/multiplayer/RemoteCalls.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Label.h"
#include "platform/vehicle/DriveController.h"

namespace {

using mptest::Player;
using mptest::PumpFor;
using mptest::PumpUntil;
using af::net::ValueList;

MultiplayerManager* Round(Player& p) { return MultiplayerManager::instance(p.Engine()); }

TankController* TankOf(Player& p, std::int32_t viewId) {
    NetworkIdentity* view = p.service->FindIdentity(viewId);
    return view ? view->GetObject().GetComponent<TankController>() : nullptr;
}

bool IsBot(const TankController& t) { return t.driveController && t.driveController->isAi; }

int Wrecks(Player& p) {
    int n = 0;
    for (af::ConvexCollider* c : p.Engine().FindAll<af::ConvexCollider>())
        if (c->GetObject().Name().find("Wreck(Clone)") != std::string::npos) ++n;
    return n;
}

class MultiplayerBattle : public ::testing::Test {
protected:
    void SetUp() override {
        a = std::make_unique<Player>(41, Tank::AllyType::AntiNazy, std::nullopt, mptest::RunSettings{.countdown = 2});
        a->Lobby();
        ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Client().InRoom(); }));
        b = std::make_unique<Player>(42, Tank::AllyType::Nazy, a->Port(), mptest::RunSettings{.countdown = 2});
        b->Lobby();
        // More changes of the players' properties inside the bots' 0.5 s wait schedule nothing
        // more: the test below counts five bots a side, not ten.
        NetworkSpawner* spawner = nullptr;
        ASSERT_TRUE(PumpUntil(Both(), [&] {
            spawner = a->Engine().FindFirst<NetworkSpawner>();
            return spawner && spawner->BotsScheduled();
        }, 60));
        spawner->CheckReadiness();
        b->Client().SetLocalPlayerProperties({{PlayerProperty::PlayerPrepare, true}});
        ASSERT_TRUE(PumpUntil(Both(), [&] {
            for (Player* p : Both())
                if (!Round(*p) || !Round(*p)->go || Round(*p)->allTanks.size() != 12) return false;
            return true;
        }, 60));
        aTank = GameManager::instance(a->Engine())->playerController;
        bTank = GameManager::instance(b->Engine())->playerController;
        ASSERT_TRUE(aTank && bTank);
    }
    std::vector<Player*> Both() { return {a.get(), b.get()}; }
    // The copy on `p` of the tank whose view is `view`'s.
    TankController* CopyOn(Player& p, const TankController* tank) { return TankOf(p, tank->networkView->ViewId()); }
    NetworkIdentity& RoundView(Player& p) { return *Round(p)->GetObject().GetComponent<NetworkIdentity>(); }
    NetworkIdentity& ViewOf(TankController* t) { return *static_cast<NetworkIdentity*>(t->networkView); }
    std::int32_t Actor(Player& p) { return p.Client().LocalActor(); }

    std::unique_ptr<Player> a, b;
    TankController* aTank = nullptr;
    TankController* bTank = nullptr;
};

TEST_F(MultiplayerBattle, BothPlayersFightOnOneMapWithBotsUpToSixASide) {
    const std::string map = a->Client().CurrentRoom()->customProperties.GetString(RoomProperty::MapKey);
    EXPECT_EQ(a->Engine().SceneName(), map);
    EXPECT_EQ(b->Engine().SceneName(), map);
    // The waiting scene and the map: "ToGame", sent every frame until the master's map stood,
    // loaded the map once on each.
    EXPECT_EQ(a->sceneLoads, 2);
    EXPECT_EQ(b->sceneLoads, 2);

    for (Player* p : Both()) {
        SCOPED_TRACE(p == a.get() ? "master" : "other");
        int bots[2] = {0, 0}, humans[2] = {0, 0};
        for (const af::Handle<TankController>& handle : Round(*p)->allTanks) {
            TankController* t = handle.Get();
            ASSERT_TRUE(t);
            const int side = static_cast<int>(t->team);
            if (IsBot(*t))
                bots[side]++;
            else
                humans[side]++;
            if (IsBot(*t)) {
                // The master hangs its bots under a parent object per side.
                if (p == a.get()) {
                    ASSERT_TRUE(t->GetObject().Parent());
                    EXPECT_EQ(t->GetObject().Parent()->Name(), t->team == Tank::AllyType::Nazy ? "Nazyparent" : "AntiNazyparent");
                }
                EXPECT_TRUE(t->GetObject().GetComponent<StatePatternEnemy>());
                ASSERT_TRUE(t->ingameTankInfo);
                EXPECT_GT(t->ingameTankInfo->MaxValue(), 0);
            }
            // Driven here only where it is controlled: the bots on the master, each player's own.
            EXPECT_EQ(t->driveController->externalControl, !t->networkView->IsMine());
        }
        EXPECT_EQ(bots[0], 5);
        EXPECT_EQ(bots[1], 5);
        EXPECT_EQ(humans[0], 1);
        EXPECT_EQ(humans[1], 1);
        // A bot on the master is driven by its brain; on the other machine by the stream.
        EXPECT_EQ(GameManager::instance(p->Engine())->allTanks.size(), 10u);
    }
    EXPECT_TRUE(CopyOn(*b, aTank)->driveController->externalControl);

    // Each player's tank on its spawn point of the room's area, with the point's rotation: the
    // first player on entry 1 of AntiNazy's list, the second on entry 2 of Nazy's.
    const int areaIndex = a->Client().CurrentRoom()->customProperties.GetInt(RoomProperty::AreaNumber);
    const Area* area = GameManager::instance(a->Engine())->missionManager->areas[static_cast<size_t>(areaIndex)];
    EXPECT_EQ(GameManager::instance(a->Engine())->missionManager->currentArea, area);
    auto near = [](const af::Object& tank, const af::Object& point) {
        const af::Vec3 d = tank.Position() - point.Position();
        return std::hypot(d.x, d.z) < 1.5f && std::abs(af::WrapAngle(tank.Rotation().EulerAngles().y - point.Rotation().EulerAngles().y)) < 10;
    };
    EXPECT_TRUE(near(aTank->GetObject(), *area->spawnPoints1[1]));
    const Area* bArea = GameManager::instance(b->Engine())->missionManager->areas[static_cast<size_t>(areaIndex)];
    EXPECT_TRUE(near(bTank->GetObject(), *bArea->spawnPoints2[2]));
    // No tank within 5 units of another.
    const auto& tanks = Round(*a)->allTanks;
    for (size_t i = 0; i < tanks.size(); ++i)
        for (size_t j = i + 1; j < tanks.size(); ++j)
            EXPECT_GT(af::Distance(tanks[i]->GetObject().Position(), tanks[j]->GetObject().Position()), 4.5f);

    // The detection zone goes with the player's tank.
    Detecter* zone = a->Engine().FindFirst<Detecter>();
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->owner.Get(), &aTank->GetObject());
    // Names: one's own in bold, the other player's on its bar on the other machine.
    const std::string aName = a->Client().LocalPlayer()->customProperties.GetString(PlayerProperty::PlayerName);
    EXPECT_EQ(aTank->ingameTankInfo->playerName->Text(), "<b>" + aName + "</b>");
    ASSERT_TRUE(CopyOn(*b, aTank)->ingameTankInfo);
    EXPECT_EQ(CopyOn(*b, aTank)->ingameTankInfo->playerName->Text(), aName);
    EXPECT_FLOAT_EQ(CopyOn(*b, aTank)->ingameTankInfo->MaxValue(), 300);  // T-34, no upgrades

    // The clock in step, and the bots' copies following their masters' tanks.
    PumpFor(Both(), 3);
    EXPECT_LT(std::abs(Round(*a)->_timer - Round(*b)->_timer), 2.5f);
    EXPECT_LT(Round(*a)->_timer, 298);
    for (TankController* bot : af::Targets(Round(*a)->allTanks))
        if (bot && IsBot(*bot) && !bot->IsDestroy())
            EXPECT_LT(af::Distance(bot->GetObject().Position(), CopyOn(*b, bot)->GetObject().Position()), 3.0f);
}

TEST_F(MultiplayerBattle, AHitADestructionAndTheEndCountOnce) {
    TankController* bot = nullptr;
    for (TankController* t : af::Targets(Round(*a)->allTanks))
        if (t && IsBot(*t) && t->team == Tank::AllyType::Nazy) bot = t;
    ASSERT_TRUE(bot);
    TankController* botOnB = CopyOn(*b, bot);
    const float before = bot->CurrentArmor();
    ASSERT_FLOAT_EQ(botOnB->CurrentArmor(), before);
    // The first player's shell strikes the bot on both machines: only the shooter's machine
    // reports it, so the bot loses the damage once everywhere.
    for (Player* p : Both()) {
        auto* shell = p->Engine().CreateObject("TestShell")->AddComponent<Projectile>();
        TankController* target = CopyOn(*p, bot);
        shell->DealDamage(*target, 50, CopyOn(*p, aTank));
    }
    PumpFor(Both(), 0.5);
    EXPECT_FLOAT_EQ(bot->CurrentArmor(), before - 50);
    EXPECT_FLOAT_EQ(botOnB->CurrentArmor(), before - 50);

    // Its armour runs out on both machines: both send "DestroyTank"; one wreck on each.
    bot->CurrentArmor(-1);
    botOnB->CurrentArmor(-1);
    ASSERT_TRUE(PumpUntil(Both(), [&] { return bot->IsDestroy() && botOnB->IsDestroy(); }));
    PumpFor(Both(), 0.5);
    EXPECT_EQ(Wrecks(*a), 1);
    EXPECT_EQ(Wrecks(*b), 1);

    // The rest of the Nazy side goes: the master ends the round once.
    const float goldA = a->Record().gold, goldB = b->Record().gold;
    for (TankController* t : af::Targets(Round(*a)->allTanks))
        if (t && IsBot(*t) && t->team == Tank::AllyType::Nazy) t->CurrentArmor(-1);
    bTank->CurrentArmor(-1);  // the second player's own tank, on its own machine
    ASSERT_TRUE(PumpUntil(Both(), [&] {
        return Round(*a)->Result() != MultiplayerManager::Outcome::None && Round(*b)->Result() != MultiplayerManager::Outcome::None;
    }));
    EXPECT_TRUE(Round(*a)->RoundEnded());
    EXPECT_EQ(Round(*a)->Result(), MultiplayerManager::Outcome::Won);
    EXPECT_EQ(Round(*b)->Result(), MultiplayerManager::Outcome::Lost);
    EXPECT_TRUE(Round(*a)->winPanel->IsActiveSelf());
    EXPECT_TRUE(Round(*b)->losePanel->IsActiveSelf());
    EXPECT_EQ(Round(*a)->rewards[0]->Text(), "150");
    EXPECT_EQ(Round(*b)->rewards[1]->Text(), "50");
    EXPECT_FLOAT_EQ(a->Record().gold, goldA + 150);
    EXPECT_FLOAT_EQ(b->Record().gold, goldB + 50);
    // A later destruction check and a repeated result pay nothing more.
    Round(*a)->CheckOnEndOfGame(Tank::AllyType::Nazy);
    ReceiveCall(RoundView(*b), mp::call::Win, {}, {Actor(*a), 0, mp::RoundControllerViewId});
    ReceiveCall(RoundView(*b), mp::call::Lose, {}, {Actor(*a), 0, mp::RoundControllerViewId});
    PumpFor(Both(), 0.5);
    EXPECT_EQ(Round(*b)->Result(), MultiplayerManager::Outcome::Lost);
    EXPECT_FLOAT_EQ(a->Record().gold, goldA + 150);
    EXPECT_FLOAT_EQ(b->Record().gold, goldB + 50);
}

TEST_F(MultiplayerBattle, ReceiversRefuseCallsFromTheWrongSender) {
    const std::int32_t master = Actor(*a), other = Actor(*b), stranger = 99;
    Player& p = *b;  // every forged call arrives on the second player's machine
    MultiplayerManager& round = *Round(p);
    TankController* aCopy = CopyOn(p, aTank);
    NetworkIdentity& aView = ViewOf(aCopy);
    NetworkIdentity& bView = ViewOf(bTank);
    const std::int32_t aId = aView.ViewId(), bId = bView.ViewId();
    auto call = [&](NetworkIdentity& view, const char* method, ValueList args, std::int32_t sender) {
        ReceiveCall(view, method, args, {sender, 0, view.ViewId()});
    };

    // The master's calls: not from anyone else. (The relay and our client refuse them too.)
    call(RoundView(p), mp::call::Win, {}, other);
    call(RoundView(p), mp::call::Lose, {}, stranger);
    EXPECT_EQ(round.Result(), MultiplayerManager::Outcome::None);
    EXPECT_FALSE(p.Client().Rpc(mp::RoundControllerViewId, mp::call::Win, af::net::RpcTarget::All));
    // A player lists its own tank only.
    std::erase_if(round.allTanks, [&](const af::Handle<TankController>& h) { return h.Get() == aCopy; });
    call(RoundView(p), mp::call::AddPlayerToList, {aId}, other);
    EXPECT_EQ(round.allTanks.size(), 11u);
    call(RoundView(p), mp::call::AddPlayerToList, {aId}, master);
    EXPECT_EQ(round.allTanks.size(), 12u);

    // A hit on this machine's own tank: a finite damage no gun can pass, from a machine with a
    // tank of the other side, naming this tank.
    const float armour = bTank->CurrentArmor();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<ValueList, std::int32_t>> refused{
        {{bId, 371.0f}, master}, {{bId, nan}, master},  {{bId, inf}, master}, {{bId, -5.0f}, master},
        {{aId, 50.0f}, master},  {{bId, 50.0f}, other}, {{bId, 50.0f}, stranger},
        {{bId, std::int32_t{50}}, master}, {{bId}, master}, {{std::string("x"), 50.0f}, master},
    };
    for (const auto& [args, sender] : refused) call(bView, mp::call::TakeDamage, args, sender);
    EXPECT_FLOAT_EQ(bTank->CurrentArmor(), armour);
    call(bView, mp::call::TakeDamage, {bId, 50.0f}, master);
    EXPECT_FLOAT_EQ(bTank->CurrentArmor(), armour - 50);
    // A hit on another player's tank goes to its owner, never here.
    const float aArmour = aCopy->CurrentArmor();
    call(aView, mp::call::TakeDamage, {aId, 50.0f}, other);
    EXPECT_FLOAT_EQ(aCopy->CurrentArmor(), aArmour);

    // A tank's own calls come from its owner only, with values in range.
    IngameTankInfo& bar = *aCopy->ingameTankInfo;
    const float max = bar.MaxValue(), shown = bar.Value();
    call(aView, mp::call::SetMaxValueHealth, {400.0f}, other);
    call(aView, mp::call::SetMaxValueHealth, {631.0f}, master);
    call(aView, mp::call::SyncHealthBar, {aId, 20.0f}, other);
    call(aView, mp::call::SyncHealthBar, {bId, 20.0f}, master);
    EXPECT_FLOAT_EQ(bar.MaxValue(), max);
    EXPECT_FLOAT_EQ(bar.Value(), shown);
    call(aView, mp::call::SyncHealthBar, {aId, 20.0f}, master);
    EXPECT_FLOAT_EQ(bar.Value(), shown - 20);
    call(aView, mp::call::SetMaxValueHealth, {400.0f}, master);
    EXPECT_FLOAT_EQ(bar.MaxValue(), 400);
    const size_t shells = p.Engine().FindAll<Projectile>().size();
    call(aView, mp::call::NetworkFire, {aId}, other);
    call(aView, mp::call::NetworkFire, {bId}, master);
    call(aView, mp::call::MoveTrackByDir, {std::int32_t{5}, 10.0f, aId}, master);
    call(aView, mp::call::SetNetworkBotParams, {aId}, master);  // a player's tank is no bot
    call(aView, mp::call::DestroyTank, {}, other);
    call(aView, "Explode", {}, master);
    EXPECT_EQ(p.Engine().FindAll<Projectile>().size(), shells);
    EXPECT_FALSE(IsBot(*aCopy));
    EXPECT_FALSE(aCopy->IsDestroy());
    call(aView, mp::call::NetworkFire, {aId}, master);
    EXPECT_EQ(p.Engine().FindAll<Projectile>().size(), shells + 1);

    // A bot's armour runs out on every machine: any player of the room may say so.
    TankController* bot = nullptr;
    for (TankController* t : af::Targets(round.allTanks))
        if (t && IsBot(*t)) bot = t;
    ASSERT_TRUE(bot);
    call(ViewOf(bot), mp::call::DestroyTank, {}, stranger);
    EXPECT_FALSE(bot->IsDestroy());
    call(ViewOf(bot), mp::call::SetBotHealthIndicator, {std::string("Evil")}, other);
    EXPECT_NE(bot->ingameTankInfo->playerName->Text(), "Evil");
    call(ViewOf(bot), mp::call::DestroyTank, {}, other);
    EXPECT_TRUE(bot->IsDestroy());
}

// A player who leaves takes its tank and its bar out of the others' battle; the round goes on
// without it.
TEST_F(MultiplayerBattle, APlayerWhoLeavesTakesItsTankAndItsBar) {
    TankController* bOnA = CopyOn(*a, bTank);
    ASSERT_TRUE(bOnA && bOnA->ingameTankInfo);
    const af::Object* column = GameManager::instance(a->Engine())->rightTeamContainer;
    const size_t bars = column->Children().size();
    b->Client().Disconnect();
    ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Client().CurrentRoom()->PlayerCount() == 1; }));
    PumpFor({a.get()}, 0.2);
    EXPECT_EQ(TankOf(*a, bTank->networkView->ViewId()), nullptr);
    EXPECT_EQ(column->Children().size(), bars - 1);
    EXPECT_EQ(Round(*a)->allTanks.size(), 11u);
    EXPECT_TRUE(Round(*a)->go);
}

// A player whose game never reports ready (it died while loading) does not hold the room:
// the master starts the round without it once the ready time-out has passed.
TEST(MultiplayerReadiness, TheMasterStartsWithoutAPlayerThatNeverGetsReady) {
    Player a(51, Tank::AllyType::AntiNazy, std::nullopt, {.countdown = 2, .readyTimeout = 3});
    a.Lobby();
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Client().InRoom(); }));
    Player b(52, Tank::AllyType::Nazy, a.Port(), {.countdown = 2});
    b.Lobby();
    const auto map = [&] { return a.Client().CurrentRoom()->customProperties.GetString(RoomProperty::MapKey); };
    // The second player's game stands still from the frame its map is built: its tank, whose
    // spawn comes with the map's first frame, never comes.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return b.Engine().SceneName() == map(); }, 60));
    const double since = a.Engine().time.realtimeSinceStartup;
    ASSERT_TRUE(PumpUntil({&a}, [&] { return Round(a) && Round(a)->go; }, 30));
    EXPECT_GE(a.Engine().time.realtimeSinceStartup - since, 2.9);
    EXPECT_FALSE(b.Engine().FindFirst<TankController>());
    EXPECT_EQ(Round(a)->allTanks.size(), 11u);  // the first player, five bots a side
    int bots = 0;
    for (TankController* t : af::Targets(Round(a)->allTanks)) bots += t && IsBot(*t);
    EXPECT_EQ(bots, 10);
}

}  // namespace
