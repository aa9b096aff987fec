// The game's rules on the kit's gun: reload from the tank, the special-shell stock of the player,
// the computer's own count, the shell's owner and the reload indicator.
#include "tests/combat/CombatRig.h"

#include "game/combat/TankGun.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundBank.h"

namespace combat_test {
namespace {

// Simulated frames drive an armed tank's gun through loading and firing, and each case then reads
// what the shot left behind: live shells, the record's stock, the indicator or a sound object. A
// frame is 0.02 s, so waits are written as frame counts. The battle is made before the tank is
// armed, and a gun starts unloaded, so a case that expects a shot runs enough frames first.
// Refusals are tested with a loaded gun where the cause is an empty count, and with a loading gun
// where it is time.
class Fire : public CombatRig {
protected:
    // Lets the gun load fully (the tank's reload is 2 s).
    void Reload() { Frames(110); }
    // Counts shells alive in the engine, not shots fired: a shell that has exploded is removed and
    // drops out.
    int Shells() const { return static_cast<int>(engine.FindAll<Projectile>().size()); }
};

TEST_F(Fire, TheLastSpecialShellFiresAndTheNextAttemptDoesNothing) {
    MakeBattle();
    record.ammoAmount = 1;
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    gm->playerController = t.controller;
    Reload();  // the battle's start selects the standard shell
    // Must follow the frames above, or the start of the battle would put the standard row back.
    // The switch costs no loading time, since the gun fires straight after it.
    t.gun->SelectAmmo(1);

    EXPECT_TRUE(t.gun->Fire());
    // Stock and label are read with no frame in between, so the shot itself has to update both, 1
    // to 0.
    EXPECT_EQ(record.ammoAmount, 0);
    EXPECT_EQ(gm->additionalAmmoAmountLabel->Text(), "0");
    EXPECT_EQ(Shells(), 1);

    // A full reload rules out loading as the reason for the refusal, which leaves the empty stock.
    Reload();
    EXPECT_FALSE(t.gun->Fire());
    EXPECT_EQ(record.ammoAmount, 0);
    EXPECT_EQ(Shells(), 1) << "no second shell (the first is still flying)";
}

TEST_F(Fire, TheStandardShellNeverLowersTheStock) {
    MakeBattle();
    // An empty stock shows that the standard shell neither needs it nor takes from it.
    record.ammoAmount = 0;
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    for (int shot = 0; shot < 3; ++shot) {
        Reload();
        EXPECT_TRUE(t.gun->Fire()) << "shot " << shot;
    }
    EXPECT_EQ(record.ammoAmount, 0);
}

TEST_F(Fire, TheGunWaitsForTheTanksReloadTime) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    // Shortens the tank's reload to 1 s after arming, so the gun has to follow the controller's
    // present value.
    t.controller->CurrentReload(1);
    Frames(40);  // 0.8 s
    EXPECT_FALSE(t.gun->Fire());
    // 40 + 15 frames make 1.1 s, just past the 1 s reload.
    Frames(15);
    EXPECT_TRUE(t.gun->Fire());
    EXPECT_FALSE(t.gun->Fire()) << "a shot starts the next reload";
}

TEST_F(Fire, AComputersGunFiresFromItsOwnCountAndLeavesTheStockAlone) {
    MakeBattle();
    record.ammoAmount = 0;
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {}, /*ai=*/true);
    // One shell for two shots: a count that went down would refuse the second.
    bot.gun->availableShells = 1;
    bot.gun->SelectAmmo(1);  // even the special row: the count is the gun's own
    Reload();
    EXPECT_TRUE(bot.gun->Fire());
    Reload();
    EXPECT_TRUE(bot.gun->Fire()) << "firing never lowers a computer's count";
    EXPECT_EQ(bot.gun->availableShells, 1);
    EXPECT_EQ(record.ammoAmount, 0);

    // Zero still blocks the computer's gun, although firing does not lower the count.
    bot.gun->availableShells = 0;
    Reload();
    EXPECT_FALSE(bot.gun->Fire());
}

TEST_F(Fire, EveryShellKnowsTheTankThatFiredIt) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    Reload();
    ASSERT_TRUE(t.gun->Fire());
    Projectile* shell = engine.FindFirst<Projectile>();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->Owner(), t.controller);
    // The copy's name matters beyond this check, because a shell finds its row by it.
    EXPECT_EQ(shell->GetObject().Name(), "StdShell(Clone)");
}

TEST_F(Fire, OnlyThePlayersGunShowsItsReload) {
    MakeBattle();
    RigTank player = ArmedTank(Tank::AllyType::AntiNazy, {});
    Frames(50);  // 1 s of the 2 s reload
    // 50 of the 100 frames would be 0.5. The tolerance of 0.02 leaves room for a frame of 0.01
    // lost at the start.
    EXPECT_NEAR(gm->cooldownIndicator->FillAmount(), 0.49f, 0.02f);

    // The player's gun has to be gone before the marker value is set, or it would write over it.
    player.controller->DestroyTank();
    // A bot's gun that wrote here would show about 0.1 after 10 frames of a 2 s reload, so 0.25
    // can't come about by chance.
    gm->cooldownIndicator->SetFillAmount(0.25f);
    RigTank bot = ArmedTank(Tank::AllyType::Nazy, {0, 0, 30}, /*ai=*/true);
    Frames(10);
    EXPECT_FLOAT_EQ(gm->cooldownIndicator->FillAmount(), 0.25f) << "a computer's gun writes no indicator";
    // Proves that the bot's gun was loading, so the untouched indicator is not just the result of
    // an idle gun.
    EXPECT_GT(bot.gun->loadingTime, 0);
}

TEST_F(Fire, EachShotPlaysItsRowsSoundFromASourceOfItsOwnThatGoesWhenItEnds) {
    auto clip = std::make_shared<af::AudioClip>();
    clip->samples.assign(af::AudioSampleRate / 2, 0.0f);  // half a second
    auto shot = std::make_shared<af::AudioClip>();
    shot->samples.assign(af::AudioSampleRate / 4, 0.0f);
    auto& bank = engine.AddService<af::SoundBank>();
    bank.Add("fire", clip);  // the rows' key
    // The fallback is in the bank as well, so finding the other clip on the source proves that the
    // row's key comes first.
    bank.Add(af::SoundBank::GunShot, shot);
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    Reload();
    ASSERT_TRUE(t.gun->Fire());
    af::Object* holder = t.root->FindChild("FireSound");
    ASSERT_NE(holder, nullptr);
    auto* source = holder->GetComponent<af::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip, clip) << "the clip of the row's key";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(source->loop);
    EXPECT_FLOAT_EQ(source->minDistance, 30);
    EXPECT_FLOAT_EQ(source->maxDistance, 500);
    EXPECT_FLOAT_EQ(source->volume, 1);
    // Longer than the half-second clip, so the sound's object must have been removed by now.
    Frames(30);  // 0.6 s
    EXPECT_EQ(t.root->FindChild("FireSound"), nullptr);
}

TEST_F(Fire, ARowWhoseSoundTheBankLacksFiresTheGunShotAndNoBankIsSilence) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::AntiNazy, {});
    Reload();
    // The shot succeeds without a bank; sound is no condition for firing.
    ASSERT_TRUE(t.gun->Fire());
    EXPECT_EQ(t.root->FindChild("FireSound"), nullptr) << "a run without sounds";

    auto shot = std::make_shared<af::AudioClip>();
    shot->samples.assign(af::AudioSampleRate / 4, 0.0f);
    // Added in mid-battle and without the row's key, so the gun has to look for the bank when it
    // fires and then fall back on the gun shot.
    engine.AddService<af::SoundBank>().Add(af::SoundBank::GunShot, shot);
    Reload();
    ASSERT_TRUE(t.gun->Fire());
    af::Object* holder = t.root->FindChild("FireSound");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetComponent<af::AudioSource>()->clip, shot);
}

} // namespace
} // namespace combat_test
