// The preparation screen with its consumables shops and the earn button, and the garage's small
// 3D world that the screen's turning stand stands in.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/menu/BuyItemsPopup.h"
#include "game/menu/CrewMemberInfo.h"
#include "game/menu/EarnButton.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuBuild.h"
#include "game/menu/MenuText.h"
#include "game/menu/MenuWidgets.h"
#include "game/menu/MultiplayerSeam.h"
#include "game/menu/PrepairScreen.h"
#include "game/menu/TankPlate.h"
#include "game/menu/TankStand.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"
#include "platform/visual/CameraView.h"
#include "platform/visual/MeshVisual.h"
#include "platform/visual/Sun.h"

namespace menu {

using namespace canvas;
using namespace widgets;
using af::Rgba;
using af::UiAlign;
using af::UiVec2;
using af::Vec3;

namespace {

// The width shared by the panel's blocks. The crew row fills it exactly with 4 * 126 + 3 * 12 =
// 540, and so does the stocks row with 176 + 176 + 164 + 2 * 12, so a wider card or gap needs a
// new sum.
constexpr float PanelInner = 540;
// The set sizes are also written out in the popups' text in BuildPrepareScreen ("5 to a set", "3
// to a set"); change both together.
constexpr int ShellsInSet = 5;
constexpr int KitsInSet = 3;
using MemberType = TankCrew::TankCrewMember::TankMemberType;

// Leaves the mesh without a shape: the caller gives it one through the returned pointer. `at` is
// relative to the parent.
af::MeshVisual* Solid(af::Engine& e, af::Object* parent, const char* name, const Vec3& at, Rgba colour) {
    af::Object* o = e.CreateObject(name, parent);
    o->localPosition = at;
    auto* mesh = o->AddComponent<af::MeshVisual>();
    mesh->color = colour;
    return mesh;
}

// A stock with its shop's button: "AP SHELLS", the count, "+".
void StockBox(MenuBuild& b, af::Object* row, const std::string& name, const char* caption, const std::string& countName,
              const std::string& buttonName, af::Label*& count, af::ButtonWidget*& buy) {
    // The contents take 104 + 6 + 56 = 166 of the 176 units, which leaves 5 at each side when
    // centred.
    af::Object* box = Sized(b.engine, row, name, {176, 76});
    Image(box, CardColor);
    Row(box, 6, UiAlign::Center);
    af::Object* column = Sized(b.engine, box, "figures", {104, 70});
    Column(column, 0, UiAlign::Center);
    Text(Sized(b.engine, column, "caption", {104, 26}), caption, 17, UiAlign::Center, DimTextColor)->bestFit = true;
    // `count` and `buy` are references to the screen's own pointers, so these assignments are what
    // connects the box to PrepairScreen.
    count = Text(Sized(b.engine, column, countName, {104, 40}), "0", 32, UiAlign::Center);
    count->markup = false;
    buy = SizedButton(b.engine, box, buttonName, {56, 56}, "<b>+</b>", 38, BuyColor);
}

// Creates the popup component first and then stores each control in it as it is built. The shell
// and kit shops differ only in their texts, item type and set size.
BuyItemsPopup* ShopPopup(MenuBuild& b, const std::string& name, const std::string& title, const std::string& line,
                         BuyItemsPopup::ItemType type, int itemsInSet) {
    Popup p = MakePopup(b, name, {640, 420});
    auto* popup = p.root->AddComponent<BuyItemsPopup>();
    popup->itemType = type;
    popup->itemsInSet = itemsInSet;
    // The five children are 56 + 48 + 80 + 56 + 64 = 304 high; four gaps of 16 and the padding of
    // 24 at top and bottom bring that to 416 of the panel's 420. Another line of text would need a
    // taller panel.
    auto* column = Column(p.panel, 16, UiAlign::Top);
    column->padding = {24, 24, 24, 24};
    Text(Sized(b.engine, p.panel, "title", {580, 56}), "<b>" + title + "</b>", 40, UiAlign::Center, AccentColor);
    Text(Sized(b.engine, p.panel, "line", {580, 48}), line, 22, UiAlign::Center, DimTextColor);
    af::Object* counter = Sized(b.engine, p.panel, "counter", {580, 80});
    Row(counter, 16, UiAlign::Center);
    popup->arrowLeft = SizedButton(b.engine, counter, "arrowLeft", {80, 80}, "\u2190", 40);
    popup->counterLabel = Text(Sized(b.engine, counter, "counterLabel", {180, 80}), "", 48, UiAlign::Center);
    popup->counterLabel->markup = false;
    popup->arrowRight = SizedButton(b.engine, counter, "arrowRight", {80, 80}, "\u2192", 40);
    popup->priceLabel = GoldFigure(b.engine, p.panel, "priceLabel", {240, 56}, 38);
    af::Object* buttons = Sized(b.engine, p.panel, "buttons", {580, 64});
    Row(buttons, 16, UiAlign::Center);
    popup->cancelButton = SizedButton(b.engine, buttons, "cancelButton", {200, 64}, "Close", 26);
    popup->buyButotn = SizedButton(b.engine, buttons, "buyButotn", {200, 64}, "<b>Buy</b>", 28, BuyColor);
    return popup;
}

} // namespace

// Must run before BuildPrepareScreen, which copies the camera, garage and turntable pointers set
// here into the TankStand.
void BuildGarageWorld(MenuBuild& b) {
    af::Engine& e = b.engine;
    // The battle's sky, fog and sun: the tank on the stand is lit as it is at the front.
    b.camera = e.CreateObject("Main Camera");
    b.camera->AddComponent<af::CameraView>()->fieldOfView = 40;
    b.camera->localPosition = {0, 4, -14};
    e.CreateObject("Sun")->AddComponent<af::Sun>();

    b.garage = e.CreateObject("Garage");
    // The ground, stand, crates and turntable are children of this object, so one switch shows or
    // hides them together. The camera and the sun are created outside it and are not affected.
    b.garage->SetActive(false);
    // A field of small cells, gently rolling, as the battle's ground is: the light and the fog
    // are worked out at its corners.
    auto* ground = Solid(e, b.garage, "Ground", {0, 0, 0}, Rgba::Bytes(255, 255, 255));
    af::HeightfieldDesc field;
    // 400 units over 96 steps makes cells a little over 4 units wide.
    field.sizeX = field.sizeZ = 400;
    field.resolution = 96;
    field.height = [](float x, float z) {
        // The swell is scaled by (r - 14) / 40, which is 0 at r = 14, so the flat part meets it
        // without a step. It reaches full strength at r = 54, where the height can vary between
        // -1.2 and 1.2.
        const float r = std::sqrt(x * x + z * z);
        // Flat under the stand, a slow swell further out.
        return r < 14 ? 0.0f : 0.6f * (std::sin(x * 0.05f) + std::cos(z * 0.04f)) * std::min((r - 14) / 40, 1.0f);
    };
    ground->SetHeightfield(field);
    ground->castShadow = false;
    Solid(e, b.garage, "Rim", {0, 0.15f, 0}, Rgba::Bytes(88, 90, 84))->SetCylinder(6.0f, 0.3f, af::Axis::Y, 40);
    // Centred at 0.3 and 0.4 high, the stand reaches from 0.1 to 0.5, which puts its top 0.2 above
    // the rim's.
    Solid(e, b.garage, "Stand", {0, 0.3f, 0}, Rgba::Bytes(150, 148, 138))->SetCylinder(5.6f, 0.4f, af::Axis::Y, 40);
    // A few crates, so the stand stands somewhere.
    Solid(e, b.garage, "Crate", {-10, 0.6f, 14}, Rgba::Bytes(132, 108, 66))->SetBox({1.2f, 1.2f, 1.2f});
    // Each crate's y is half its height, so its underside lies at 0. Their positive z puts them
    // beyond the stand as seen from the camera at z = -14.
    Solid(e, b.garage, "Crate", {-8.6f, 0.6f, 15}, Rgba::Bytes(124, 100, 60))->SetBox({1.2f, 1.2f, 1.2f});
    Solid(e, b.garage, "Crate", {11, 0.9f, 17}, Rgba::Bytes(96, 102, 70))->SetBox({1.8f, 1.8f, 2.4f});
    b.turntable = e.CreateObject("Turntable", b.garage);
    // 0.5 is the top of the stand; if the stand's height or position changes, this must follow or
    // the tank will float or sink.
    b.turntable->localPosition = {0, 0.5f, 0};
}

void BuildPrepareScreen(MenuBuild& b) {
    // Not opaque: the stand's view area lets the garage's world show through.
    Screen s = MakeScreen(b, "prepare", "PREPARE FOR BATTLE", false);
    b.fields.prepare = s.root;
    // The click handlers outlive this call, so they capture the engine's pointer by value and not
    // the builder `b`. The engine must exist for as long as the buttons can be clicked.
    af::Engine* engine = &b.engine;
    TopBarButton(b, s, "crewButton", "CREW")->onClick.Add([engine] { OpenCrewScreen(*engine); });
    auto* screen = s.root->AddComponent<PrepairScreen>();

    af::Object* view = Span(b.engine, s.content, "standView", {0, 0}, {0.5f, 1}, {0, 8, 0, 0});
    // Keeps 84 units free for the plate, which is 72 high, so 12 remain between the two.
    af::Object* area = Span(b.engine, view, "standArea", {0, 0}, {1, 1}, {0, 0, 0, 84});
    af::Object* plateObject = Pinned(b.engine, view, "tankPlate", {0.5f, 1}, {0, 0}, {460, 72});
    // The pivot matches the anchor, so the plate is centred and its edge lies on the view's edge
    // instead of half the plate hanging outside.
    af::EnsureWidgetRect(*plateObject).pivot = {0.5f, 1};
    Image(plateObject, PanelColor);
    Row(plateObject, 12, UiAlign::Center);
    auto* plate = plateObject->AddComponent<TankPlate>();
    screen->tankAvatar = Image(Sized(b.engine, plateObject, "tankAvatar", {112, 64}), af::UiColor::White());
    screen->tankAvatar->preserveAspect = true;
    plate->nameLabel = Text(Sized(b.engine, plateObject, "tankName", {300, 64}), "", 34, UiAlign::Left, AccentColor);
    plate->nameLabel->markup = false;

    af::Object* panel = Span(b.engine, s.content, "panel", {0.5f, 0}, {1, 1}, {16, 0, 0, 0});
    Image(panel, PanelColor)->blocksPointer = true;
    // The four blocks below are 182 + 126 + 76 + 90 = 474 high; with three gaps of 14 and the
    // padding of 20 at top and bottom the panel needs 556 units.
    Column(panel, 14, UiAlign::Top)->padding = {20, 20, 20, 20};

    // Five rows of 30 and four gaps of 8 make 182.
    af::Object* stats = Sized(b.engine, panel, "stats", {PanelInner, 182});
    Column(stats, 8, UiAlign::Top);
    // These names, the fields below and the upgrade types share one index, which also picks the
    // caption and the place in `values`. Reordering only one of them would put a caption beside
    // another characteristic's bar.
    const char* bars[] = {"armorSlider", "speedSlider", "damageSlider", "reloadSlider", "radarSlider"};
    // Holds the addresses of the screen's pointers, so the loop can fill the named fields.
    af::ImageView** fields[] = {&screen->armorSlider, &screen->speedSlider, &screen->damageSlider,
                                &screen->reloadSlider, &screen->radarSlider};
    for (size_t i = 0; i < 5; ++i) {
        const StatRowParts row = StatRow(b.engine, stats, bars[i],
                                         CharacteristicName(static_cast<UpgradeData::UpgradeType>(i)), {PanelInner, 30},
                                         120, 22, 80);
        *fields[i] = row.bar;
        screen->values[i] = row.value;
    }

    af::Object* crew = Sized(b.engine, panel, "crew", {PanelInner, 126});
    Row(crew, 12, UiAlign::Center);
    for (MemberType type : {MemberType::Commander, MemberType::Mechanic, MemberType::Reloader, MemberType::Gunner}) {
        // The click handler is added to the ButtonWidget on the card's own object, so
        // BuildCrewCard must put one there.
        CrewMemberInfo* card = BuildCrewCard(b.engine, b.record, crew, type, {126, 126}, false);
        // On this screen a card leads to the crew screen.
        card->GetObject().GetComponent<af::ButtonWidget>()->onClick.Add([engine] { OpenCrewScreen(*engine); });
        // PrepairScreen::Refresh calls Init on the cards in this list, so a card left out would
        // not be refreshed with the screen.
        screen->crewMembers.push_back(card);
    }

    af::Object* stocks = Sized(b.engine, panel, "stocks", {PanelInner, 76});
    Row(stocks, 12, UiAlign::Center);
    StockBox(b, stocks, "ammoStock", "AP SHELLS", "currentAmmoAmount", "buyAmmo", screen->currentAmmoAmount,
             screen->buyAmmo);
    StockBox(b, stocks, "kitStock", "REPAIR KITS", "currentKitAmount", "buyRepairKits", screen->currentKitAmount,
             screen->buyRepairKits);
    // Made with an empty caption because the two-line text gets its own label, stretched inside
    // the button with margins.
    af::ButtonWidget* earn = SizedButton(b.engine, stocks, "earnMoneyButton", {164, 76}, "", 22, ButtonColor);
    Text(Stretch(b.engine, &earn->GetObject(), "Text", {8, 8, 6, 6}), "<b>+30 gold</b>\nwatch a video", 20)->bestFit = true;
    earn->GetObject().AddComponent<EarnButton>();
    b.fields.earnMoneyButton = earn;

    af::Object* slot = Sized(b.engine, panel, "battleSlot", {PanelInner, 90});
    screen->battleButton = SizedButton(b.engine, slot, "battleButton", {400, 84}, "<b>TO BATTLE!</b>", 40, BattleColor);
    // The manager is looked up at the click, not now, so it need not exist while the screen is
    // being built; without one the click does nothing.
    screen->battleButton->onClick.Add([engine] {
        if (MenuManager* menu = MenuManager::instance(*engine)) menu->ToGame();
    });
    // The slot is only the starting point: BuildMultiplayerScreen climbs from it to the UiRoot and
    // builds the waiting room there. The slot must therefore already be under the canvas, or the
    // room would be built inside the slot itself.
    const MultiplayerScreenParts multiplayer = BuildMultiplayerScreen(b.engine, slot);
    screen->multiplayerScreen = multiplayer.screen;
    screen->prepareTimer = multiplayer.prepareTimer;
    b.fields.multiPlayerScreen = multiplayer.screen;

    auto* stand = s.root->AddComponent<TankStand>();
    stand->garage = b.garage;
    stand->turntable = b.turntable;
    stand->camera = b.camera;
    // The stand gets the area above the plate, not the whole left half.
    stand->viewArea = &af::EnsureWidgetRect(*area);
    stand->canvas = b.canvas->GetComponent<af::UiRoot>();

    // ShopPopup returns the component, but PrepairScreen shows and hides whole objects, so the
    // popup's object is stored. This has to be done before the screen's first frame, when the buy
    // buttons' handlers copy the pointer.
    screen->ammoPopup = &ShopPopup(b, "ammoPopup", "AP SHELLS", "Armour-piercing shells hit harder. 5 to a set.",
                                   BuyItemsPopup::ItemType::Ammo, ShellsInSet)
                             ->GetObject();
    screen->repairKitPopup = &ShopPopup(b, "repairKitPopup", "REPAIR KITS",
                                        "A kit mends your tank in battle. 3 to a set.",
                                        BuyItemsPopup::ItemType::RepairKit, KitsInSet)
                                  ->GetObject();
}

} // namespace menu
