// The crew: the popup of a position and its paging, hiring and choosing a variant (saved at
// once), the bonus icons, and a card's empty state.
#include "game/menu/BuyCrewMemberPopup.h"
#include "game/menu/CrewMemberInfo.h"
#include "tests/menu/MenuRig.h"

namespace {

using MemberType = TankCrew::TankCrewMember::TankMemberType;
using BonusType = TankCrew::Bonus::BonusType;

// Goes from the side screen through the garage to the crew. Gold and crew members that a test
// needs are put into the record before this call. An ASSERT that fails in here ends only this
// helper, and the calling test goes on.
void OpenCrew(MenuRig& rig) {
    rig.ChooseSide();
    ASSERT_TRUE(rig.Tap("garageButton"));
    ASSERT_TRUE(rig.Tap("selectTrain/crewButton"));
    rig.Frames();  // the crew screen's first frame binds the cards
    ASSERT_TRUE(rig.Shown("upgradeMaster"));
}

// A disabled image may still hold a sprite, so it is reported as "(none)" and cannot pass for a
// visible icon.
std::string Icon(MenuRig& rig, const std::string& path) {
    auto& image = rig.Get<af::ImageView>(path);
    return image.IsEnabled() ? image.sprite : "(none)";
}

} // namespace

TEST(Crew, TheLoadersPopupOpensOnItsFirstVariant) {
    MenuRig rig;
    OpenCrew(rig);
    ASSERT_TRUE(rig.Tap("CrewMemberInfo:Loader"));
    ASSERT_TRUE(rig.Shown("crewMemberPopup"));
    EXPECT_EQ(rig.Text("nameMember"), "LOADER");
    EXPECT_EQ(rig.Get<BuyCrewMemberPopup>("crewMemberPopup").currentMemberInfo, 0);
    // The arrow towards a variant that does not exist is hidden, not merely disabled.
    EXPECT_FALSE(rig.Shown("crewMemberPopup/leftButton"));
    EXPECT_TRUE(rig.Shown("crewMemberPopup/rightButton"));
    EXPECT_EQ(rig.Text("bonusValue1"), "+0.1");
    EXPECT_EQ(rig.Text("bonusValue2"), "+5");
    EXPECT_EQ(rig.Text("crewMemberPopup/price"), "300");
}

TEST(Crew, PagingStopsAtTheFirstAndLastVariant) {
    MenuRig rig;
    OpenCrew(rig);
    rig.Tap("CrewMemberInfo:Gun pointer");
    auto& popup = rig.Get<BuyCrewMemberPopup>("crewMemberPopup");
    // The arrow is hidden at this end, so the method is called directly: the bound must hold in
    // the paging itself and not only in what can be tapped.
    popup.MoveLeft();
    EXPECT_EQ(popup.currentMemberInfo, 0);
    // Five steps where two are possible: 0, 1, 2, and then it stays at 2, the last of three
    // variants.
    for (int i = 0; i < 5; ++i) popup.MoveRight();
    EXPECT_EQ(popup.currentMemberInfo, 2);
    EXPECT_FALSE(rig.Shown("crewMemberPopup/rightButton"));
    EXPECT_TRUE(rig.Shown("crewMemberPopup/leftButton"));
    EXPECT_EQ(rig.Text("crewMemberPopup/price"), "2500");
    // Closed and opened again, it starts over.
    rig.Tap("crewMemberPopup/closeButton");
    rig.Tap("CrewMemberInfo:Gun pointer");
    // The reference from before the closing still serves, since the popup is hidden and shown
    // again, not rebuilt.
    EXPECT_EQ(popup.currentMemberInfo, 0);
}

TEST(Crew, HiringTheDriversThirdVariantWithItsExactPricePutsItInServiceAndSaves) {
    MenuRig rig;
    // The record's Mechanic is the member whose card is called Driver. The reference points into
    // the record, so the expectations below see what the purchase changed.
    TankCrew::TankCrewMember& driver = *rig.Record().FindCrewMember(MemberType::Mechanic);
    driver.setup[0].unlock = driver.setup[0].current = true;  // a driver already serving
    // Exactly the third variant's price, so a balance equal to the price must be enough and must
    // end at 0.
    rig.Record().gold = 2200;
    OpenCrew(rig);
    rig.Tap("CrewMemberInfo:Driver");
    // Two steps from index 0 lead to setup[2].
    rig.Tap("crewMemberPopup/rightButton");
    rig.Tap("crewMemberPopup/rightButton");
    ASSERT_TRUE(rig.Tap("crewMemberPopup/buyButton"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 0);
    EXPECT_TRUE(driver.setup[2].unlock);
    // Hiring also puts the variant in service and must take the earlier one out, so that only one
    // of the three is current.
    EXPECT_TRUE(driver.setup[2].current);
    EXPECT_FALSE(driver.setup[0].current);
    EXPECT_FALSE(driver.setup[1].current);
    // Once bought, the variant offers the select button in place of buying. The popup stays open.
    for (const char* hidden : {"crewMemberPopup/buyButton", "crewMemberPopup/cancelButton", "crewMemberPopup/price"})
        EXPECT_FALSE(rig.Shown(hidden)) << hidden;
    EXPECT_TRUE(rig.Shown("crewMemberPopup/selectButton"));
    EXPECT_EQ(rig.Text("upgradeMaster/CrewMemberInfo:Driver/valueBonus1"), "+6") << "the cards were refreshed";
    ASSERT_TRUE(rig.SaveExists());
    // In the save the driver is the second crew member, index 1, with the variants in the same
    // order as in the record.
    const auto saved = rig.SavedNow().TankCrew.tankCrewMembers[1].setup;
    EXPECT_TRUE(saved[2].unlock && saved[2].current);
    EXPECT_FALSE(saved[0].current);
}

TEST(Crew, TooLittleGoldHiresNobody) {
    MenuRig rig;
    rig.Record().gold = 299;
    OpenCrew(rig);
    rig.Tap("CrewMemberInfo:Driver");
    // The button does take the tap. It is the purchase behind it that refuses and leaves the gold
    // and the variant as they were.
    EXPECT_TRUE(rig.Tap("crewMemberPopup/buyButton"));
    EXPECT_FLOAT_EQ(rig.Record().gold, 299);
    EXPECT_FALSE(rig.Record().FindCrewMember(MemberType::Mechanic)->setup[0].unlock);
    // No save file at all means that neither the refused purchase nor the way to this screen wrote
    // one.
    EXPECT_FALSE(rig.SaveExists());
}

TEST(Crew, PuttingABoughtVariantInServiceClosesThePopupUpdatesTheCardAndIsSavedAtOnce) {
    MenuRig rig;
    TankCrew::TankCrewMember& commander = *rig.Record().FindCrewMember(MemberType::Commander);
    commander.setup[1].unlock = true;  // bought earlier, not in service
    OpenCrew(rig);
    // The first variant is in service from the start, so its +5 is the value that has to change to
    // +10.
    EXPECT_EQ(rig.Text("upgradeMaster/CrewMemberInfo:Commander/valueBonus1"), "+5");
    rig.Tap("CrewMemberInfo:Commander");
    rig.Tap("crewMemberPopup/rightButton");
    EXPECT_TRUE(rig.Shown("crewMemberPopup/selectButton"));
    ASSERT_TRUE(rig.Tap("crewMemberPopup/selectButton"));
    // Choosing closes the popup, while buying leaves it open.
    EXPECT_FALSE(rig.Shown("crewMemberPopup"));
    EXPECT_TRUE(commander.setup[1].current);
    EXPECT_FALSE(commander.setup[0].current);
    EXPECT_EQ(rig.Text("upgradeMaster/CrewMemberInfo:Commander/valueBonus1"), "+10");
    // Otherwise the next reading of the save file would take the choice back.
    ASSERT_TRUE(rig.SaveExists());
    EXPECT_TRUE(rig.SavedNow().TankCrew.tankCrewMembers[0].setup[1].current);
}

TEST(Crew, AVariantNotBoughtCannotBePutInService) {
    MenuRig rig;
    OpenCrew(rig);
    rig.Tap("CrewMemberInfo:Gun pointer");
    auto& popup = rig.Get<BuyCrewMemberPopup>("crewMemberPopup");
    EXPECT_FALSE(rig.Shown("crewMemberPopup/selectButton"));
    // With no select button to tap, the method is called directly: it must itself refuse a variant
    // that is not unlocked, and save nothing.
    popup.SelectMember();
    EXPECT_FALSE(rig.Record().FindCrewMember(MemberType::Gunner)->setup[0].current);
    EXPECT_FALSE(rig.SaveExists());
}

TEST(Crew, BonusIconsFollowTheBonusTypeAndHealTakesTheDetectionIcon) {
    // The previous value is the icon index shown before. An unknown type keeps it, so type 9 after
    // icon 2 stays at 2, and type -1 with nothing before it gives no icon.
    struct Case {
        BonusType type;
        std::optional<int> previous;
        std::optional<int> icon;
    };
    const Case cases[] = {{BonusType::Armor, {}, 0},
                          {BonusType::Speed, {}, 1},
                          {BonusType::Damage, {}, 2},
                          {BonusType::Reload, {}, 3},
                          {BonusType::DetectRadius, {}, 4},
                          {BonusType::Heal, {}, 4},
                          {static_cast<BonusType>(9), 2, 2},
                          {static_cast<BonusType>(-1), {}, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(CrewMemberInfo::IconIndex(c.type, c.previous), c.icon) << static_cast<int>(c.type);

    // The commander's second variant: detection, then heal.
    MenuRig rig;
    // With the first bonus turned into a heal, bonusIcon1 can show the radar only through the rule
    // that heal shares the detection icon.
    rig.Record().FindCrewMember(MemberType::Commander)->setup[1].bonus[0].bonusType = BonusType::Heal;
    OpenCrew(rig);
    rig.Tap("CrewMemberInfo:Commander");
    rig.Tap("crewMemberPopup/rightButton");
    EXPECT_EQ(Icon(rig, "bonusIcon1"), "menu/bonus-radar");
    EXPECT_EQ(Icon(rig, "bonusIcon2"), "menu/bonus-radar");
    // Paging back must set the icons anew: the second goes from radar to armor.
    rig.Tap("crewMemberPopup/leftButton");
    EXPECT_EQ(Icon(rig, "bonusIcon1"), "menu/bonus-radar");
    EXPECT_EQ(Icon(rig, "bonusIcon2"), "menu/bonus-armor");
}

TEST(Crew, ACardWithoutAVariantInServiceShowsItsEmptyState) {
    MenuRig rig;
    OpenCrew(rig);
    // The screen's cards carry a plus sign.
    EXPECT_TRUE(rig.Shown("upgradeMaster/CrewMemberInfo:Loader/plus"));
    // The loader has nobody in service, so the plus stands in for the bonus values. The commander
    // has someone from the start, so his card shows no plus.
    EXPECT_FALSE(rig.Shown("upgradeMaster/CrewMemberInfo:Loader/valueBonus1"));
    EXPECT_FALSE(rig.Shown("upgradeMaster/CrewMemberInfo:Commander/plus"));
    // A card without one is shown at half opacity instead, its bonuses hidden.
    af::Object* o = rig.Engine().CreateObject("card", &rig.Widget("upgradeMaster/cards"));
    // This card is put together by hand with one bonus value, one icon and no plus sign, which is
    // what leads Init to the faded form.
    auto* card = o->AddComponent<CrewMemberInfo>();
    card->tankMemberType = MemberType::Reloader;
    card->valueBonus1 = rig.Engine().CreateObject("v1", o)->AddComponent<af::Label>("x");
    card->iconBonus1 = rig.Engine().CreateObject("i1", o)->AddComponent<af::ImageView>();
    card->Init();
    // The test adds no FadeGroup, so the card has to provide its own. The pointer is checked
    // before the lines below use it.
    ASSERT_NE(o->GetComponent<af::FadeGroup>(), nullptr);
    EXPECT_FLOAT_EQ(o->GetComponent<af::FadeGroup>()->Alpha(), 0.5f);
    EXPECT_FALSE(card->valueBonus1->GetObject().IsActiveSelf());
    EXPECT_FALSE(card->iconBonus1->GetObject().IsActiveSelf());
    // The same card is filled again for a member in service: the second Init must undo the half
    // opacity left by the first.
    card->tankMemberType = MemberType::Commander;
    card->Init();
    EXPECT_FLOAT_EQ(o->GetComponent<af::FadeGroup>()->Alpha(), 1.0f);
    EXPECT_EQ(card->valueBonus1->Text(), "+5");
}
