// The networked branches of the combat rules, against a recording network view: where hits,
// destructions and bar updates are sent, and what a receiver does with them.
#include "tests/combat/CombatRig.h"

#include "game/combat/NetworkView.h"

namespace combat_test {
namespace {

// Tanks in a multiplayer battle get a view that writes down each call instead of sending it, and
// the cases compare these records with the rules. A shell's hit becomes a TakeDamage call, the
// receiver whose view id matches lowers its armour and sends SyncHealthBar, and armour that runs
// out becomes DestroyTank to all. Because recorded calls mostly go nowhere, a case can tell what
// was sent from what was done locally. The last case repeats a hit offline and expects an empty
// record.
struct SentCall {
    std::string method;
    std::string to;  // "All", "Others" or "actor N"
    // For TakeDamage and SyncHealthBar the view id comes first, then the damage, as in {1001,
    // 30.0f}.
    NetworkView::Arguments args;
};

class RecordingView : public NetworkView {
public:
    RecordingView(std::int32_t id, std::int32_t owner, bool mine) : id(id), owner(owner), mine(mine) {}
    std::vector<SentCall> sent;

    std::int32_t ViewId() const override { return id; }
    bool IsMine() const override { return mine; }
    std::int32_t OwnerActor() const override { return owner; }
    // DestroyTank to All is the one call that is also carried out. TakeDamage to All is just
    // recorded, which is why a bot that was hit keeps its full armour in these cases.
    void Rpc(std::string_view method, RpcTarget target, Arguments args = {}) override {
        // Recorded before it is acted on, so the list keeps the sending order even if the
        // destruction sends something itself.
        sent.push_back({std::string(method), target == RpcTarget::All ? "All" : "Others", args});
        // All runs here at once too.
        if (target == RpcTarget::All && method == "DestroyTank")
            GetObject().GetComponent<TankController>()->DestroyTank();
    }
    // Nothing is carried out here: the addressed actor would be another machine.
    void RpcTo(std::string_view method, std::int32_t actor, Arguments args = {}) override {
        sent.push_back({std::string(method), "actor " + std::to_string(actor), args});
    }

private:
    std::int32_t id, owner;
    bool mine;
};

class NetworkRules : public CombatRig {
protected:
    // Call it after the tank is armed and before anything hits it. The view sits on the root
    // because its DestroyTank branch looks for the controller on its own object; the controller is
    // given the pointer as well. The root owns the view.
    RecordingView* Networked(RigTank& t, std::int32_t id, std::int32_t owner, bool mine) {
        auto* view = t.root->AddComponent<RecordingView>(id, owner, mine);
        t.controller->networkView = view;
        return view;
    }
};

TEST_F(NetworkRules, AHitOnABotGoesToAllAndOnAPlayersTankToItsOwner) {
    MakeBattle(GameMode::Multiplayer);
    RigTank shooter = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {}, /*ai=*/true);
    RigTank player = ArmedTank(Tank::AllyType::Nazy, {20, 0, 0}, /*ai=*/false);
    // The two tanks differ in the AI flag and in the owner's actor number, 0 for the bot and 7 for
    // the player; neither view is this machine's own.
    RecordingView* botView = Networked(bot, 1001, 0, false);
    RecordingView* playerView = Networked(player, 2001, 7, false);

    // One shell 6 units in front of each tank. At 60 units a second, 10 frames carry it up to 12
    // units, enough to strike.
    for (const Vec3& from : {Vec3{0, 1.25f, -6}, Vec3{20, 1.25f, -6}}) {
        af::Object* shell = engine.Instantiate("StdShell", from);
        // The owner decides both whether the struck tank is an enemy and how much damage is sent,
        // here 30.
        shell->GetComponent<Projectile>()->SetOwner(shooter.controller);
        shell->GetComponent<af::Body>()->SetVelocity({0, 0, 60});
    }
    Frames(10);
    ASSERT_EQ(botView->sent.size(), 1u);
    EXPECT_EQ(botView->sent[0].method, "TakeDamage");
    EXPECT_EQ(botView->sent[0].to, "All");
    EXPECT_EQ(botView->sent[0].args, (NetworkView::Arguments{1001, 30.0f}));
    ASSERT_EQ(playerView->sent.size(), 1u);
    EXPECT_EQ(playerView->sent[0].to, "actor 7");
    EXPECT_EQ(playerView->sent[0].args, (NetworkView::Arguments{2001, 30.0f}));
    EXPECT_FLOAT_EQ(bot.controller->CurrentArmor(), 100) << "the call does the damage, not the shell";
}

TEST_F(NetworkRules, TakeDamageForAnotherViewIsIgnoredAndForThisOneTellsTheOthersBars) {
    MakeBattle(GameMode::Multiplayer);
    RigTank tank = ArmedTank(Tank::AllyType::Nazy, {}, false);
    RecordingView* view = Networked(tank, 3001, 2, true);
    // The id is one off, so the call must leave the armour and the record untouched.
    tank.controller->TakeDamage(3002, 40);
    EXPECT_FLOAT_EQ(tank.controller->CurrentArmor(), 100);
    EXPECT_TRUE(view->sent.empty());
    tank.controller->TakeDamage(3001, 40);
    EXPECT_FLOAT_EQ(tank.controller->CurrentArmor(), 60);
    ASSERT_EQ(view->sent.size(), 1u);
    EXPECT_EQ(view->sent[0].method, "SyncHealthBar");
    EXPECT_EQ(view->sent[0].to, "Others");
    // SyncHealthBar carries the damage of 40, not the 60 that remain; the amounts are chosen so
    // that the two can't be confused.
    EXPECT_EQ(view->sent[0].args, (NetworkView::Arguments{3001, 40.0f}));
}

TEST_F(NetworkRules, InMultiplayerADestructionIsSentToAllAndTheRoundCountsIt) {
    MakeBattle(GameMode::Multiplayer);
    RigTank player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -30});
    gm->playerController = player.controller;
    gm->EnemyAmount(2);
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {}, true);
    RecordingView* view = Networked(bot, 4001, 0, false);
    // The form without a view id applies the damage here directly. 150 exceeds the armour of 100,
    // so the first call already destroys the tank.
    bot.controller->TakeDamage(150);
    bot.controller->TakeDamage(150);
    ASSERT_EQ(view->sent.size(), 1u) << "destroyed once";
    EXPECT_EQ(view->sent[0].method, "DestroyTank");
    EXPECT_EQ(view->sent[0].to, "All");
    // True at once, because the recording view carries out DestroyTank while it is being sent.
    EXPECT_TRUE(bot.controller->IsDestroy());
    EXPECT_EQ(gm->EnemyAmount(), 2) << "the round controller, not this rule, counts in multiplayer";
    EXPECT_EQ(gm->BattleOutcome(), GameManager::Outcome::None);
}

// The round's bookkeeping on the master client.
class CountingSession : public NetworkSession {
public:
    // Counts each report, so a repeated one would show as 2 or more.
    int destroyedReports = 0;
    bool IsMasterClient() const override { return true; }
    NetworkView* FindView(std::int32_t) const override { return nullptr; }
    void OnTankDestrroy(TankController&) override { ++destroyedReports; }
    void ShowSwitchCamButton() override {}
};

TEST_F(NetworkRules, DestroyTankActsOnceHoweverOftenItArrives) {
    // Every machine that saw a bot's armour run out sends DestroyTank to all, so it arrives
    // several times; only the first makes a wreck and reports the tank.
    MakeBattle(GameMode::Multiplayer);
    // Registered under the NetworkSession interface, where the game code looks for it, while the
    // reference keeps the concrete type for reading the counter.
    auto& session = engine.AddService<NetworkSession, CountingSession>();
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {4, 0, 2}, true);
    Networked(bot, 6001, 0, false);
    for (int call = 0; call < 3; ++call) bot.controller->DestroyTank();
    bot.controller->TakeDamage(500);  // the armour running out afterwards changes nothing either
    // Lets work put off to a later frame happen before the wrecks and reports are counted.
    Frames(2);
    EXPECT_TRUE(bot.controller->IsDestroy());
    // The tank is switched off, not removed, so its root and controller can still be read.
    EXPECT_FALSE(bot.root->IsActive());
    EXPECT_EQ(Count("Wreck"), 1);
    EXPECT_EQ(session.destroyedReports, 1);
}

TEST_F(NetworkRules, OfflineAViewChangesNothing) {
    MakeBattle(GameMode::Battlefield);
    RigTank shooter = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, -40});
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {}, true);
    RecordingView* view = Networked(bot, 5001, 0, false);
    af::Object* shell = engine.Instantiate("StdShell", {0, 1.25f, -6});
    shell->GetComponent<Projectile>()->SetOwner(shooter.controller);
    shell->GetComponent<af::Body>()->SetVelocity({0, 0, 60});
    Frames(10);
    // The shell does the damage itself here, 100 - 30 = 70, where multiplayer would have sent a
    // call.
    EXPECT_FLOAT_EQ(bot.controller->CurrentArmor(), 70);
    // More than the 70 left, so the destruction is covered by the empty record too.
    bot.controller->TakeDamage(100);
    EXPECT_TRUE(bot.controller->IsDestroy());
    EXPECT_TRUE(view->sent.empty());
}

} // namespace
} // namespace combat_test
