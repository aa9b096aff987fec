// The garage's screens: the tank shop with its block template, the upgrade screen, and the crew
// screen with its popup.
#include <string>

#include "game/menu/BuyCrewMemberPopup.h"
#include "game/menu/CrewMemberInfo.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuBuild.h"
#include "game/menu/MenuScene.h"
#include "game/menu/MenuText.h"
#include "game/menu/MenuWidgets.h"
#include "game/menu/SelectTankMenu.h"
#include "game/menu/ShopBlock.h"
#include "game/menu/TankPlate.h"
#include "game/menu/UpgradeItem.h"
#include "game/menu/UpgradeMaster.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/WidgetRect.h"

namespace menu {

using namespace canvas;
using namespace widgets;
using af::UiAlign;
using af::UiVec2;
using Type = UpgradeData::UpgradeType;

namespace {

// The widths inside a block follow from this one: 290 less the body's 5 on each side and its
// padding of 12 on each side leaves 256, the width of the bars and buttons.
constexpr UiVec2 BlockSize{290, 560};
// The order matters: BuildShopBlock pairs these by index with its bar fields and names, and the
// upgrade screen lists its rows in the same order.
constexpr Type AllTypes[] = {Type::armor, Type::speed, Type::damage, Type::reload, Type::detectRadius};
using MemberType = TankCrew::TankCrewMember::TankMemberType;
// The order of the cards on the crew screen, and of UpgradeMaster's crewMembers. A fifth entry
// would not fit the width of the card row.
constexpr MemberType AllMembers[] = {MemberType::Commander, MemberType::Mechanic, MemberType::Reloader,
                                     MemberType::Gunner};

// One shop block: a frame (shown for the selected tank) behind the body with the name, picture,
// bars and the ownership controls.
af::Object* BuildShopBlock(af::Engine& e) {
    af::Object* block = e.CreateObject("ShopBlock");
    af::EnsureWidgetRect(*block).SetFixed({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, BlockSize);
    auto* shop = block->AddComponent<ShopBlock>();
    // Created before the body so that it lies behind it; the body's inset of 5 leaves just a rim
    // of the accent colour visible.
    shop->selectFrame = Image(Stretch(e, block, "selectFrame"), AccentColor);
    shop->selectFrame->GetObject().SetActive(false);

    af::Object* body = Stretch(e, block, "Body", {5, 5, 5, 5});
    Image(body, CardColor);
    auto* column = Column(body, 8, UiAlign::Top);
    column->padding = {12, 12, 12, 12};
    column->controlChildWidth = true;
    shop->tankName = Text(Sized(e, body, "tankName", {260, 40}), "", 30, UiAlign::Center, AccentColor);
    shop->tankName->bestFit = true;
    // With markup off, a name is shown as it is written, even if it contains something that looks
    // like a tag.
    shop->tankName->markup = false;
    shop->tankImage = Image(Sized(e, body, "tankImage", {260, 150}), af::UiColor::White());
    shop->tankImage->preserveAspect = true;
    // Pointers to the block's fields, so that the loop can fill them. This list, the names and
    // AllTypes must keep the same order: index 1 puts the bar of the speed row into speedInd.
    af::ImageView** bars[] = {&shop->armorInd, &shop->speedInd, &shop->damageInd, &shop->reloadInd,
                              &shop->detectRadiusInd};
    const char* names[] = {"armorInd", "speedInd", "damageInd", "reloadInd", "detectRadiusInd"};
    for (size_t i = 0; i < 5; ++i)
        *bars[i] = StatRow(e, body, names[i], CharacteristicName(AllTypes[i]), {256, 28}, 96, 18).bar;
    shop->selectButton = SizedButton(e, body, "selectButton", {256, 56}, "SELECT", 26);
    af::Object* purchase = Sized(e, body, "purchase", {256, 56});
    Row(purchase, 10);
    // The purchase row has room for one of two sets: the upgrade button alone takes 256, and the
    // price plate, the gap and the buy button take 120 + 10 + 126 = 256. Shown together they would
    // overflow it.
    shop->upgradeButton = SizedButton(e, purchase, "upgradeButton", {256, 56}, "UPGRADE", 26);
    // The price plate is the price label's parent: the coin and the figure.
    af::Object* plate = Sized(e, purchase, "pricePlate", {120, 56});
    Image(plate, BarBackColor);
    Row(plate, 6);
    Image(Sized(e, plate, "Coin", {28, 28}), AccentColor)->sprite = CoinSprite;
    shop->priceText = Text(Sized(e, plate, "priceText", {78, 56}), "", 26, UiAlign::Left, AccentColor);
    shop->priceText->bestFit = true;
    shop->buyButton = SizedButton(e, purchase, "buyButton", {126, 56}, "BUY", 26, BuyColor);
    return block;
}

} // namespace

// The shop screen gives SelectTankMenu just the template's name, so the builder has to be
// registered under that name before a block is made from it.
void RegisterShopBlockTemplate(af::Engine& engine) { engine.RegisterTemplate(ShopBlockTemplate, BuildShopBlock); }

void BuildShopScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "selectTrain", "GARAGE");
    b.fields.selectTrain = s.root;
    // The click handler runs after this build is over, so it captures the engine's pointer and not
    // b, which may be gone by then.
    af::Engine* engine = &b.engine;
    TopBarButton(b, s, "crewButton", "CREW")->onClick.Add([engine] { OpenCrewScreen(*engine); });
    af::Object* grid = Stretch(b.engine, s.content, "grid");
    Row(grid, 16, UiAlign::Center);
    auto* shop = s.root->AddComponent<SelectTankMenu>();
    // No blocks are built here; the menu component receives the template name and the empty row to
    // put them in.
    shop->shopBlock = ShopBlockTemplate;
    shop->grid = grid;
}

void BuildUpgradeScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "upgrade", "UPGRADES");
    b.fields.upgrade = s.root;
    af::Object* row = Stretch(b.engine, s.content, "Row");
    Row(row, 24, UiAlign::Center);

    // The plate's width of 360 less 16 of padding on each side gives the 328 used for its
    // children.
    af::Object* left = Sized(b.engine, row, "tankPlate", {360, 540});
    Image(left, PanelColor);
    Column(left, 12, UiAlign::Center)->padding = {16, 16, 16, 16};
    auto* plate = left->AddComponent<TankPlate>();
    plate->nameLabel = Text(Sized(b.engine, left, "tankName", {328, 48}), "", 34, UiAlign::Center, AccentColor);
    plate->nameLabel->markup = false;
    plate->picture = Image(Sized(b.engine, left, "tankImage", {328, 200}), af::UiColor::White());
    plate->picture->preserveAspect = true;
    Text(Sized(b.engine, left, "hint", {328, 120}),
         "Each step adds the figure beside its bar and costs 20 gold more than the one before.", 20, UiAlign::Center,
         DimTextColor);

    // Sized for five rows: 5 x 90 plus four gaps of 12 is 498, and 540 less the padding leaves
    // 508. Another upgrade type needs smaller rows or a taller panel.
    af::Object* right = Sized(b.engine, row, "rows", {800, 540});
    Image(right, PanelColor);
    auto* column = Column(right, 12, UiAlign::Center);
    column->padding = {16, 16, 16, 16};
    for (Type type : AllTypes) {
        // The children take 170 + 240 + 90 + 170 and three gaps of 16, 718 in all, out of the 736
        // left inside the side padding.
        af::Object* o = Sized(b.engine, right, KeyedName("UpgradeItem", CharacteristicKey(type)), {768, 90});
        Image(o, CardColor);
        Row(o, 16, UiAlign::Left)->padding = {16, 16, 0, 0};
        Text(Sized(b.engine, o, "name", {170, 50}), std::string("<b>") + CharacteristicName(type) + "</b>", 26,
             UiAlign::Left);
        af::ImageView* bar = Bar(b.engine, o, "slider", {240, 22});
        af::Label* step = Text(Sized(b.engine, o, "stepValue", {90, 50}), "", 26, UiAlign::Center, DimTextColor);
        // The MAX label and the buy button share this slot, so switching between them does not
        // shift the rest of the row.
        af::Object* slot = Sized(b.engine, o, "buySlot", {170, 64});
        af::Label* maxed = Text(Stretch(b.engine, slot, "maxLabel"), "<b>MAX</b>", 28, UiAlign::Center, AccentColor);
        af::ButtonWidget* buy = SizedButton(b.engine, slot, "buyButton", {170, 64}, "", 26, BuyColor);
        // The button's own caption is empty; the coin and the figure are laid over it as its
        // children and so move with it.
        af::Object* price = Stretch(b.engine, &buy->GetObject(), "price", {10, 10, 0, 0});
        Row(price, 6);
        Image(Sized(b.engine, price, "Coin", {28, 28}), AccentColor)->sprite = CoinSprite;
        af::Label* priceLabel = Text(Sized(b.engine, price, "price_label", {100, 50}), "", 28, UiAlign::Left);
        // The type and the button go in through the constructor, while the other widgets are
        // assigned afterwards, so the constructor cannot use them.
        auto* item = o->AddComponent<UpgradeItem>(type, buy);
        item->slider = bar;
        item->stepValue = step;
        item->price_label = priceLabel;
        item->maxLabel = maxed;
    }
}

namespace {

// A row of a bonus's icon and value.
void BonusLine(af::Engine& e, af::Object* parent, const std::string& suffix, UiVec2 size, af::ImageView*& icon,
               af::Label*& value, const std::string& iconName, const std::string& valueName) {
    // The icon and value parameters are references to the caller's pointer fields, which lets the
    // crew card and the popup share this builder although their fields have different names.
    af::Object* line = Sized(e, parent, "bonus" + suffix, size);
    Row(line, 8, UiAlign::Center);
    icon = Image(Sized(e, line, iconName, {size.y, size.y}), AccentColor);
    icon->preserveAspect = true;
    // The label gets what the square icon and the gap of 8 leave: a line of 320 by 48 gives 320 -
    // 48 - 8 = 264.
    value = Text(Sized(e, line, valueName, {size.x - size.y - 8, size.y}), "", size.y * 0.7f, UiAlign::Left);
    value->markup = false;
}

} // namespace

CrewMemberInfo* BuildCrewCard(af::Engine& e, const PlayerData& record, af::Object* parent, MemberType type, UiVec2 size,
                              bool withAvatar) {
    // Builds the widgets of a card without filling in its bonuses; those stay blank until Init()
    // is called. Heights are fractions of size.y, so one builder serves cards of different sizes.
    af::Object* o = Sized(e, parent, KeyedName("CrewMemberInfo", MemberKey(type)), size);
    Image(o, CardColor);
    // Makes the card tappable, but attaches no handler; that is left to the card's user.
    o->AddComponent<af::ButtonWidget>();
    auto* column = Column(o, 4, UiAlign::Top);
    column->padding = {8, 8, 8, 8};
    column->controlChildWidth = true;
    auto* card = o->AddComponent<CrewMemberInfo>();
    card->tankMemberType = type;
    // The width inside the column's padding of 8 on each side.
    const float inner = size.x - 16;
    Text(Sized(e, o, "name", {inner, size.y * 0.16f}), std::string("<b>") + MemberName(type) + "</b>", size.y * 0.1f,
         UiAlign::Center, AccentColor)
        ->bestFit = true;
    if (withAvatar) {
        auto* avatar = Image(Sized(e, o, "avatar", {inner, size.y * 0.4f}), af::UiColor::White());
        avatar->preserveAspect = true;
        // The portrait is set here once, and Init() does not touch it. A position missing from the
        // record keeps an image without a sprite.
        if (const TankCrew::TankCrewMember* member = record.FindCrewMember(type)) avatar->sprite = member->avatar;
    }
    // Without a portrait the two lines share its space. With one, a card 320 high uses 51.2 for
    // the name, 128 for the portrait and 41.6 for each line, which with three gaps of 4 comes to
    // 274.4 of the 304 available.
    const UiVec2 line{inner, size.y * (withAvatar ? 0.13f : 0.24f)};
    BonusLine(e, o, "1", line, card->iconBonus1, card->valueBonus1, "iconBonus1", "valueBonus1");
    BonusLine(e, o, "2", line, card->iconBonus2, card->valueBonus2, "iconBonus2", "valueBonus2");
    // The empty position's hint sits where the bonuses would be.
    af::Object* plus = Span(e, o, "plus", {0, withAvatar ? 0.62f : 0.3f}, {1, 1}, {8, 8, 4, 8});
    // The hint has to overlap the bonus lines, so the column must skip it; otherwise it would be
    // stacked below them.
    af::EnsureWidgetRect(*plus).ignoreLayout = true;
    // Setting this field also decides how Init() marks an empty position: by the plus sign, not by
    // fading the card.
    card->plus = Image(plus, BarBackColor);
    Text(Stretch(e, plus, "Text"), "<b>+</b>", size.y * 0.2f, UiAlign::Center, DimTextColor);
    return card;
}

void BuildCrewScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "upgradeMaster", "CREW");
    b.fields.crewScreen = s.root;
    af::Object* row = Stretch(b.engine, s.content, "Row");
    Row(row, 24, UiAlign::Center);
    auto* master = s.root->AddComponent<UpgradeMaster>();

    af::Object* left = Sized(b.engine, row, "tankPlate", {360, 420});
    Image(left, PanelColor);
    Column(left, 12, UiAlign::Center)->padding = {16, 16, 16, 16};
    master->tankAvatar = Image(Sized(b.engine, left, "tankAvatar", {328, 200}), af::UiColor::White());
    master->tankAvatar->preserveAspect = true;
    Text(Sized(b.engine, left, "hint", {328, 150}),
         "Tap a card to hire a crew member or to choose who serves. The bonuses are shown in the garage.", 20,
         UiAlign::Center, DimTextColor);

    // Exactly four cards wide: 4 x 190 plus three gaps of 16 is 808.
    af::Object* cards = Sized(b.engine, row, "cards", {808, 320});
    Row(cards, 16, UiAlign::Center);
    for (MemberType type : AllMembers) master->crewMembers.push_back(BuildCrewCard(b.engine, b.record, cards, type, {190, 320}, true));

    // The popup of one position.
    Popup p = MakePopup(b, "crewMemberPopup", {780, 420});
    // The popup's OnEnable binds just the buttons it finds set, so it must be enabled after the
    // fields below are filled; a button assigned later would stay dead until the next opening.
    auto* popup = p.root->AddComponent<BuyCrewMemberPopup>();
    master->crewMemberPopup = popup;
    auto* column = Column(p.panel, 14, UiAlign::Top);
    // The height is nearly used up: 56 + 230 + 64 and two gaps of 14 make 378 of the 380 inside
    // the padding.
    column->padding = {20, 20, 20, 20};
    popup->nameMember = Text(Sized(b.engine, p.panel, "nameMember", {700, 56}), "", 40, UiAlign::Center, AccentColor);
    popup->nameMember->markup = false;
    af::Object* middle = Sized(b.engine, p.panel, "middle", {740, 230});
    // Both arrow slots, the portrait and the info column take 72 + 180 + 320 + 72 and three gaps
    // of 20, 704 of the 740.
    Row(middle, 20, UiAlign::Center);
    // Fixed slots: the arrows come and go without moving the rest.
    popup->leftButton = SizedButton(b.engine, Sized(b.engine, middle, "leftSlot", {72, 72}), "leftButton", {72, 72}, "\u2190", 36);
    popup->avatar = Image(Sized(b.engine, middle, "avatar", {180, 180}), af::UiColor::White());
    popup->avatar->preserveAspect = true;
    af::Object* info = Sized(b.engine, middle, "info", {320, 220});
    // Four lines fit here: 36 + 3 x 48 and three gaps of 8 make 204 of the 220.
    Column(info, 8, UiAlign::Center)->controlChildWidth = true;
    popup->variantLabel = Text(Sized(b.engine, info, "variant", {320, 36}), "", 22, UiAlign::Center, DimTextColor);
    BonusLine(b.engine, info, "1", {320, 48}, popup->bonusIcon1, popup->bonusValue1, "bonusIcon1", "bonusValue1");
    BonusLine(b.engine, info, "2", {320, 48}, popup->bonusIcon2, popup->bonusValue2, "bonusIcon2", "bonusValue2");
    af::Object* priceRow = Sized(b.engine, info, "priceRow", {320, 48});
    Row(priceRow, 8, UiAlign::Center);
    Image(Sized(b.engine, priceRow, "Coin", {32, 32}), AccentColor)->sprite = CoinSprite;
    popup->price = Text(Sized(b.engine, priceRow, "price", {140, 48}), "", 34, UiAlign::Left, AccentColor);
    popup->rightButton = SizedButton(b.engine, Sized(b.engine, middle, "rightSlot", {72, 72}), "rightButton", {72, 72}, "\u2192", 36);
    af::Object* buttons = Sized(b.engine, p.panel, "buttons", {740, 64});
    Row(buttons, 16, UiAlign::Center);
    // SetCurrentInfo shows Cancel and Hire for a variant not yet bought, and the select button in
    // their place for a bought one. The row could hold all three, at 652 of 740.
    popup->cancelButton = SizedButton(b.engine, buttons, "cancelButton", {180, 64}, "Cancel", 26);
    popup->buyButton = SizedButton(b.engine, buttons, "buyButton", {180, 64}, "Hire", 26, BuyColor);
    popup->selectButton = SizedButton(b.engine, buttons, "selectButton", {260, 64}, "Put in service", 26);
    af::Object* close = Pinned(b.engine, p.panel, "closeSlot", {1, 0}, {-12, 12}, {56, 56});
    // Matches the anchor, so the offset runs from corner to corner and the button's right edge
    // stays 12 inside the panel's.
    af::EnsureWidgetRect(*close).pivot = {1, 0};
    // Keeps the panel's column from stacking the button under the others.
    af::EnsureWidgetRect(*close).ignoreLayout = true;
    // Cancel is hidden for a bought variant, so this is the way to leave such a page without
    // putting the variant into service.
    popup->closeButton = SizedButton(b.engine, close, "closeButton", {56, 56}, "\u00d7", 34);
}

} // namespace menu
