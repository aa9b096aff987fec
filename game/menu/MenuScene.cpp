/*
 * Builds the menu scene in code. RegisterMenuScene loads the reward tables once and registers a
 * builder that keeps them; BuildMenuScene then finds the progress record, makes the canvas and
 * runs one builder per screen. The builders share a MenuBuild: they create their screens hidden
 * and leave the widgets the hub needs in its fields. MenuManager receives a copy of those fields
 * at the end, so whatever it is to wire, show or refresh must be in them by then.
 */
#include "game/menu/MenuScene.h"

#include <string>

#include "game/ads/Vex_Notifications.h"
#include "game/data/Catalogue.h"
#include "game/data/GameDataContainer.h"
#include "game/menu/LevelButton.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuBuild.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuText.h"
#include "game/menu/MenuWidgets.h"
#include "game/menu/MissionPages.h"
#include "game/menu/QuitOnEscapeOrBack.h"
#include "game/promo/PromoPanels.h"
#include "game/rewards/RewardPanels.h"
#include "game/rewards/RewardSpinScript.h"
#include "game/rewards/RewardSpinUIHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

namespace menu {

using namespace canvas;
using namespace widgets;
using af::UiAlign;
using af::UiVec2;

namespace {

constexpr float TopBarHeight = 84;
// Content starts 84 + 16 = 100 units below the top and ends 24 above the bottom, which leaves 596
// of the canvas's 720 units. The fixed sizes in the builders below are chosen against that height.
constexpr af::UiPadding ContentInset{32, 32, TopBarHeight + 16, 24};

// Keeps the authored record alive beside a container the scene had to make itself.
class OwnedRecord : public af::Component {
public:
    // Takes the record by value and moves it in; the component is its owner from then on, and the
    // container only points at it.
    explicit OwnedRecord(PlayerData value) : record(std::move(value)) {}
    PlayerData record;
};

// Gives the one record that the screens, the hub and the tap handlers share. The reference is kept
// for the life of the menu, so it has to come from an owner that outlives this call: the running
// container or, without one, the OwnedRecord made here.
PlayerData& RunningRecord(af::Engine& engine, const MenuSceneOptions& options) {
    // The running container's record stands; reading the save file again here would take back
    // what a failed save could not write (the next save point tries again).
    if (GameDataContainer* container = GameDataContainer::Instance(engine))
        if (container->CurrentPlayerData()) return *container->CurrentPlayerData();
    af::Log::Warning("menu: no data container runs; loading the catalogue and the save file");
    af::Object* object = engine.CreateObject("GameDataContainer");
    auto* owned = object->AddComponent<OwnedRecord>(Catalogue::Load(options.assetsDir / Catalogue::FileName));
    auto* save = object->AddComponent<SaveDataContainer>(options.dataDir, engine.Service<af::Prefs>());
    // Added last because it is handed pointers to the two components before it. All three sit on
    // one object, so the record and the save component stay beside the container that uses them.
    object->AddComponent<GameDataContainer>(save, &owned->record);
    return owned->record;
}

// The hub is looked up at the tap, not here: screens are built before the MenuManager exists, so
// there is nothing to capture yet.
void OnBack(af::Engine& engine, af::ButtonWidget* button) {
    af::Engine* e = &engine;
    button->onClick.Add([e] {
        if (MenuManager* menu = MenuManager::instance(*e)) menu->Back();
    });
}

// The first tank of a side with price 0 (the one a new player owns), for the side's picture.
const Tank* FreeTank(const PlayerData& record, Tank::AllyType side) {
    for (const Tank& tank : record.tanks)
        if (tank.allyType == side && tank.price == 0) return &tank;
    // No tank of the side has price 0, so its first tank stands in. Null is left for a side
    // without tanks, and callers check for it.
    for (const Tank& tank : record.tanks)
        if (tank.allyType == side) return &tank;
    return nullptr;
}

std::string TankNames(const PlayerData& record, Tank::AllyType side) {
    std::string names;
    // The separator goes in front of a name only once there is text, so tanks A and B give "A, B"
    // with no comma at either end.
    for (const Tank& tank : record.tanks)
        if (tank.allyType == side) names += (names.empty() ? "" : ", ") + tank.tankName;
    return names;
}

// Anchors count from the top edge. On the 380 unit card the picture takes 0.6 (228 units), the
// caption and the tank names 0.2 each (76 units), before insets. The button returned has no action
// yet; MenuManager::OnCreate binds it.
af::ButtonWidget* SideCard(MenuBuild& b, af::Object* row, const char* name, const char* caption, Tank::AllyType side) {
    af::ButtonWidget* card = SizedButton(b.engine, row, name, {420, 380}, "", 28, CardColor);
    af::Object* o = &card->GetObject();
    auto* picture = Image(Span(b.engine, o, "Picture", {0, 0}, {1, 0.6f}, {20, 20, 20, 0}), af::UiColor::White());
    picture->preserveAspect = true;
    if (const Tank* tank = FreeTank(b.record, side)) picture->sprite = tank->tankSprite;
    Text(Span(b.engine, o, "Caption", {0, 0.6f}, {1, 0.8f}), "<b>" + std::string(caption) + "</b>", 48,
         UiAlign::Center, AccentColor);
    Text(Span(b.engine, o, "Tanks", {0, 0.8f}, {1, 1}, {20, 20, 0, 16}), TankNames(b.record, side), 22,
         UiAlign::Center, DimTextColor);
    return card;
}

void BuildSideScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "chooseSide", "CHOOSE YOUR SIDE");
    b.fields.chooseSide = s.root;
    // The cards sit above the banner's place at the bottom.
    af::EnsureWidgetRect(*s.content).sizeDelta.y -= 110;
    // The area shrinks about its centre, which moves both edges in by 55. Moving it up 55 puts the
    // top edge back and leaves the full 110 units free at the bottom.
    af::EnsureWidgetRect(*s.content).position.y -= 55;
    s.root->AddComponent<QuitOnEscapeOrBack>();
    // The first screen's back control leaves the game.
    af::ButtonWidget* quit = s.back;
    // MakeScreen has already wired this button to MenuManager::Back; clearing it leaves quitting
    // as its one action.
    quit->onClick.Clear();
    if (af::Label* text = quit->GetObject().FindChild("Text")->GetComponent<af::Label>()) text->SetText("QUIT");
    af::Engine* engine = &b.engine;
    quit->onClick.Add([engine] { engine->Quit(); });

    af::Object* row = Stretch(b.engine, s.content, "Sides");
    Row(row, 48);
    b.fields.allyTeamButton = SideCard(b, row, "allyTeamButton", "ALLIES", Tank::AllyType::AntiNazy);
    b.fields.germanyTeamButton = SideCard(b, row, "germanyTeamButton", "GERMANY", Tank::AllyType::Nazy);
    // Below the cards, the banner for another game when one comes.
    BuildCrossPromoBanner(b.engine, s.root);
}

// A big button with a caption and a line under it, and a picture above them when given.
af::ButtonWidget* Tile(MenuBuild& b, af::Object* row, const char* name, UiVec2 size, const std::string& caption,
                       const std::string& line, float captionSize = 40, const std::string& picture = "") {
    // The tile is cut into bands by fractions of its height. With a picture, a 250 unit tile gives
    // 125 to the picture, 55 to the caption and 70 to the line. Without one, the caption starts at
    // the top and takes 0.55, so a 320 unit tile splits into 176 and 144.
    af::ButtonWidget* tile = SizedButton(b.engine, row, name, size, "", 28, CardColor);
    af::Object* o = &tile->GetObject();
    const float top = picture.empty() ? 0 : 0.5f;
    if (!picture.empty()) {
        auto* image = Image(Span(b.engine, o, "Picture", {0, 0}, {1, top}, {10, 10, 10, 0}), af::UiColor::White());
        image->sprite = picture;
    }
    const float split = picture.empty() ? 0.55f : 0.72f;
    auto* title = Text(Span(b.engine, o, "Caption", {0, top}, {1, split}, {12, 12, 8, 0}), "<b>" + caption + "</b>",
                       captionSize, picture.empty() ? UiAlign::Bottom : UiAlign::Center, AccentColor);
    title->bestFit = true;
    title->minFontSize = 20;
    Text(Span(b.engine, o, "Line", {0, split}, {1, 1}, {16, 16, 6, 12}), line, 22, UiAlign::Top, DimTextColor)
        ->bestFit = true;
    return tile;
}

// The picture of the mission list's entry `index` (wrapping), for the mode tiles.
std::string MissionPicture(const PlayerData& record, size_t index) {
    // The empty check must come first, since a remainder by zero is undefined. With 5 missions,
    // index 7 wraps to entry 2.
    return record.missions.empty() ? "" : record.missions[index % record.missions.size()].missionSprite;
}

// The column's three parts and two gaps need 200 + 14 + 250 + 14 + 100 = 578 units, just inside
// the 596 of the content area. A taller row or wider spacing soon overflows it.
void BuildModeScreen(MenuBuild& b, const MenuSceneOptions& options) {
    Screen s = MakeScreen(b, "mainScreen", "CHOOSE A MODE");
    b.fields.mainScreen = s.root;
    af::Object* column = Stretch(b.engine, s.content, "Modes");
    auto* layout = Column(column, 14, UiAlign::Center);
    layout->controlChildWidth = true;
    // The reward features across the top: the daily reward and the lucky wheel on the left,
    // the privacy and share buttons on the right, their panels on canvases of their own.
    af::Object* rewards = Sized(b.engine, column, "rewards", {1216, 200});
    Vex::Plugins::DailyReward::BuildDailyRewardPanel(b.engine, rewards, options.dailyReward);
    auto* spin = Vex::Plugins::RewardSpin::BuildRewardSpin(b.engine, rewards, options.spinWheel);
    // The wheel, its handler and its list of buttons may each be missing; spinButton then stays
    // null. The list is tested before front(), which is undefined on an empty one.
    if (auto* ui = spin ? spin->GetObject().GetComponentInChildren<Vex::Plugins::RewardSpin::RewardSpinUIHandler>(true)
                        : nullptr;
        ui && !ui->spinWheelBtn.empty())
        b.fields.spinButton = ui->spinWheelBtn.front();
    BuildSocialButtons(b.engine, rewards);

    af::Object* row = Sized(b.engine, column, "Row", {1140, 250});
    Row(row, 24);
    // Asked once, while the menu is being built: the tutorial's scene has to be registered before
    // that for the tile to be enabled and to lose its "Not available yet".
    const bool tutorial = b.engine.HasScene(MenuManager::TutorialScene);
    const Tank* free = FreeTank(b.record, Tank::AllyType::AntiNazy);
    // Four tiles and three gaps take 4 x 264 + 3 x 24 = 1128 of the row's 1140 units.
    const UiVec2 tile{264, 250};
    b.fields.tutorialButton =
        Tile(b, row, "tutorialButton", tile, "TUTORIAL",
             tutorial ? "Learn to drive, aim, fire and repair." : "Learn to drive, aim, fire and repair. Not available yet.",
             34, free ? free->tankSprite : "");
    b.fields.tutorialButton->interactable = tutorial;
    b.fields.missonsButton =
        Tile(b, row, "missonsButton", tile, "MISSIONS",
             "The campaign: " + std::to_string(b.record.missions.size()) + " missions, each harder than the last.", 34,
             MissionPicture(b.record, 0));
    b.fields.battlefieldButton = Tile(b, row, "battlefieldButton", tile, "BATTLEFIELD",
                                      "Skirmish against computer tanks, 2 v 2 to 8 v 8.", 34, MissionPicture(b.record, 5));
    b.fields.multiplayerButton = Tile(b, row, "multiplayerButton", tile, "MULTIPLAYER",
                                      "Online battles against other players.", 34, MissionPicture(b.record, 7));
    af::Object* garageRow = Sized(b.engine, column, "garageRow", {560, 100});
    Row(garageRow, 0);
    b.fields.garageButton = Tile(b, garageRow, "garageButton", {560, 100}, "GARAGE", "Tanks, upgrades and crew", 34);
}

void BuildMissionScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "missions", "CAMPAIGN");
    b.fields.missions = s.root;
    af::Object* column = Stretch(b.engine, s.content, "Column");
    Column(column, 20, UiAlign::Center);
    // The list is sized to fit its grid exactly: 5 x 228 + 4 x 16 = 1204 wide and 2 x 232 + 16 =
    // 480 high. With the gap and the pager, the column comes to 560 units.
    af::Object* list = Sized(b.engine, column, "List", {1204, 480});
    auto* grid = list->AddComponent<af::GridLayout>();
    grid->cellSize = {228, 232};
    grid->spacing = {16, 16};
    grid->constraint = af::GridConstraint::FixedColumns;
    grid->constraintCount = 5;
    grid->childAlignment = UiAlign::Top;
    // One button per mission, siblings in mission order: a button's place is its mission.
    for (size_t i = 0; i < b.record.missions.size(); ++i) {
        // Only these buttons may be children of the list. Another child placed before them would
        // raise their sibling indices, and LevelButton would open the wrong mission.
        af::ButtonWidget* button = SizedButton(b.engine, list, KeyedName("LevelButton", std::to_string(i)), {228, 232}, "",
                                          28, CardColor);
        af::Object* o = &button->GetObject();
        o->AddComponent<af::FadeGroup>();
        // Number and label are made before the picture on purpose: LevelButton puts the mission's
        // sprite on children[2]. Both anchors of this strip are at the left edge, so the right
        // inset of -52 is what gives it a width of 52; the label starts at that same 52.
        Text(Span(b.engine, o, "Number", {0, 0.64f}, {0, 1}, {0, -52, 6, 6}), "<b>" + std::to_string(i + 1) + "</b>", 34,
             UiAlign::Center, AccentColor);
        auto* label =
            Text(Span(b.engine, o, "label", {0, 0.64f}, {1, 1}, {52, 10, 6, 6}), "", 22, UiAlign::Left);
        label->bestFit = true;
        label->minFontSize = 16;
        // The picture is the button's third child.
        auto* picture = Image(Span(b.engine, o, "Picture", {0, 0}, {1, 0.64f}, {8, 8, 8, 0}), af::UiColor::White());
        picture->preserveAspect = false;
        // These fields can be set after the component is added because the screen's root is still
        // hidden: OnEnable, which reads them, runs when the screen is first shown.
        auto* level = o->AddComponent<LevelButton>();
        level->button = button;
        level->label = label;
    }
    af::Object* pager = Sized(b.engine, column, "Pager", {460, 60});
    Row(pager, 16);
    auto* pages = s.root->AddComponent<MissionPages>();
    pages->list = list;
    // Five columns by two rows, as many as the list has room for. Change it together with the
    // grid's columns, the cell size and the list's height.
    pages->perPage = 10;
    pages->prevButton = SizedButton(b.engine, pager, "prevPage", {110, 60}, "\u2190", 36);
    pages->pageLabel = Text(Sized(b.engine, pager, "page", {180, 60}), "1 / 1", 28);
    pages->nextButton = SizedButton(b.engine, pager, "nextPage", {110, 60}, "\u2192", 36);
}

void BuildSizeScreen(MenuBuild& b) {
    Screen s = MakeScreen(b, "battleField", "BATTLEFIELD");
    b.fields.battleField = s.root;
    af::Object* row = Stretch(b.engine, s.content, "Sizes");
    Row(row, 24);
    struct Size {
        const char* name;
        const char* caption;
        const char* line;
        // Where the finished button is stored. MenuManager::OnCreate ties the fields one to four
        // to the BattleFieldType values of the same names, so this pointer, not the caption,
        // decides which size a tile starts.
        af::ButtonWidget** field;
    };
    const Size sizes[] = {{"one", "2 v 2", "A quick skirmish: you and one ally against two.", &b.fields.one},
                          {"two", "4 v 4", "Four tanks a side.", &b.fields.two},
                          {"three", "8 v 8", "Eight tanks a side: a real battle.", &b.fields.three},
                          {"four", "1 v 10", "You alone against ten.", &b.fields.four}};
    for (const Size& size : sizes) *size.field = Tile(b, row, size.name, {264, 320}, size.caption, size.line, 52);
}

void BuildLoading(MenuBuild& b) {
    af::Object* loading = Stretch(b.engine, b.canvas, "loading");
    loading->SetActive(false);
    // Takes the taps while the battle is being loaded, so the screens underneath can't change the
    // choice.
    Image(loading, ScreenBackColor)->blocksPointer = true;
    Text(Sized(b.engine, loading, "Text", {600, 80}), "<b>Loading...</b>", 44);
    b.fields.loading = loading;
}

} // namespace

// Besides building the skeleton, this adds the screen's gold label to the shared fields. It does
// not record the screen itself: the caller has to store the root in the matching field, or the hub
// can't show or close it.
Screen MakeScreen(MenuBuild& b, const std::string& name, const std::string& title, bool opaque) {
    Screen s;
    s.root = Stretch(b.engine, b.canvas, name);
    s.root->SetActive(false);  // before its parts, so nothing on it is enabled while hidden
    // The image is made for a screen that isn't opaque too, with alpha 0, because it carries
    // blocksPointer, which is set in both cases.
    auto* back = Image(s.root, opaque ? ScreenBackColor : ScreenBackColor.WithAlpha(0));
    back->blocksPointer = true;

    s.topBar = Span(b.engine, s.root, "topBar", {0, 0}, {1, 0});
    af::EnsureWidgetRect(*s.topBar).sizeDelta.y = TopBarHeight;
    // The position is that of the bar's centre, measured down from the top edge: 42 for a height
    // of 84 puts the bar flush with the top.
    af::EnsureWidgetRect(*s.topBar).position.y = TopBarHeight / 2;
    Image(s.topBar, PanelColor);
    af::Object* backSlot = Pinned(b.engine, s.topBar, "backSlot", {0, 0.5f}, {24, 0}, {150, 64});
    // With the pivot on the left edge, the offset of 24 is where the button begins, so it covers
    // 24 to 174. The gold slot mirrors this with its pivot on the right.
    af::EnsureWidgetRect(*backSlot).pivot = {0, 0.5f};
    af::ButtonWidget* backButton = SizedButton(b.engine, backSlot, "backButton", {150, 64}, "BACK", 28);
    OnBack(b.engine, backButton);
    s.back = backButton;
    Text(Sized(b.engine, s.topBar, "title", {600, 64}), "<b>" + title + "</b>", 40, UiAlign::Center, AccentColor);
    af::Object* goldSlot = Pinned(b.engine, s.topBar, "goldSlot", {1, 0.5f}, {-24, 0}, {240, 64});
    af::EnsureWidgetRect(*goldSlot).pivot = {1, 0.5f};
    Image(goldSlot, BarBackColor);
    // UpdateGoldLabels writes the balance to the labels in this list; one left out would keep its
    // first text.
    b.fields.gold.push_back(GoldFigure(b.engine, goldSlot, "gold", {220, 64}, 34));

    s.content = Stretch(b.engine, s.root, "content", ContentInset);
    return s;
}

Popup MakePopup(MenuBuild& b, const std::string& name, UiVec2 size) {
    Popup p;
    p.root = Stretch(b.engine, b.canvas, name);
    p.root->SetActive(false);
    Image(p.root, {0, 0, 0, 0.6f})->blocksPointer = true;
    p.panel = Sized(b.engine, p.root, "panel", size);
    Image(p.panel, PanelColor);
    // The order of this list is the order of closing: MenuManager::Back walks it from the end, so
    // a popup made later closes before one made earlier.
    b.fields.popups.push_back(p.root);
    return p;
}

af::ButtonWidget* TopBarButton(MenuBuild& b, const Screen& screen, const std::string& name, const std::string& caption) {
    // 190 is the back button's right end, 174, plus a gap of 16. The place is fixed, so a second
    // button on the same screen would cover the first.
    af::Object* slot = Pinned(b.engine, screen.topBar, name + "Slot", {0, 0.5f}, {190, 0}, {150, 64});
    af::EnsureWidgetRect(*slot).pivot = {0, 0.5f};
    return SizedButton(b.engine, slot, name, {150, 64}, caption, 28);
}

void OpenCrewScreen(const af::Engine& engine) {
    // Goes round OpenScreen, which would close the standard screens. The one beneath stays shown,
    // and Back has only to hide the crew screen to return to it.
    if (MenuManager* menu = MenuManager::instance(engine)) SetShown(menu->crewScreen, true);
}

} // namespace menu

void RegisterMenuScene(af::Engine& engine, MenuSceneOptions options) {
    // Both tables are read here, once, replacing whatever the caller put in these options. Later
    // visits to the menu reuse them without reading the files again.
    options.dailyReward = Vex::Plugins::DailyReward::DailyRewardTable::Load(
        options.assetsDir / Vex::Plugins::DailyReward::DailyRewardTable::FileName);
    options.spinWheel =
        Vex::Plugins::RewardSpin::SpinWheelData::Load(options.assetsDir / Vex::Plugins::RewardSpin::SpinWheelSetup::FileName);
    menu::RegisterShopBlockTemplate(engine);
    // The options move into the builder, which keeps them for each build of the scene. The local
    // copy must not be read after this, so the loads above come first.
    engine.RegisterScene(MenuSceneName, [options = std::move(options)](af::Engine& e) { BuildMenuScene(e, options); });
}

MenuManager* BuildMenuScene(af::Engine& engine, const MenuSceneOptions& options) {
    using namespace menu;
    // Comes before the screens, whose builders read tanks and missions from the record. The hub's
    // playerData points at this same object, so choices made in the menu reach the battle through
    // it.
    PlayerData& record = menu::RunningRecord(engine, options);
    Vex_Notifications::Create(engine);

    af::Object* canvas = engine.CreateObject("MenuCanvas");
    auto* root = canvas->AddComponent<af::UiRoot>();
    root->scaleMode = af::CanvasScaleMode::MatchWidthOrHeight;
    root->SetMatch(1);  // always 720 units high; wide phones get more width

    MenuBuild build{engine, canvas, record, {}};
    build.fields.playerData = &record;
    build.fields.bonusIcons = {"menu/bonus-armor", "menu/bonus-speed", "menu/bonus-damage", "menu/bonus-reload",
                               "menu/bonus-radar"};
    // The garage world goes first because the preparation screen uses the objects it leaves in the
    // build. Among the screens, later ones lie over earlier ones: upgrade over shop, crew over
    // preparation, and loading over them all.
    BuildGarageWorld(build);
    BuildSideScreen(build);
    BuildModeScreen(build, options);
    BuildMissionScreen(build);
    BuildSizeScreen(build);
    BuildShopScreen(build);
    BuildUpgradeScreen(build);
    BuildPrepareScreen(build);
    BuildCrewScreen(build);
    BuildLoading(build);

    // The preparation screen shows the multiplayer screen on its first opening in that mode;
    // on later openings this does.
    af::Object* multiplayerScreen = build.fields.multiPlayerScreen;
    // This works beside the hub's own handler for the same button: OpenScreen closes the standard
    // screens, and the multiplayer screen is not among them, so it stays shown.
    build.fields.multiplayerButton->onClick.Add([multiplayerScreen] { SetShown(multiplayerScreen, true); });

    // The hub copies the fields here; a button, popup or gold label added to build.fields
    // afterwards would not reach it.
    auto* hub = engine.CreateObject("MenuManager")->AddComponent<MenuManager>(build.fields);
    // The screens were built hidden, so showing this one is enough to start; OpenScreen isn't
    // needed, as there is nothing to close.
    build.fields.chooseSide->SetActive(true);
    return hub;
}
