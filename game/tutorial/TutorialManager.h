#pragma once
// The tutorial's hub, one per "tutor" scene: it gives the player the tank of the side chosen in
// the menu and the other one to a stationary enemy, and walks the player through five lessons
// on the message line (drive to the marker, shoot the fence, take the enemy's one shot, repair,
// destroy the enemy), then shows its win screen and freezes the game. It pays and saves nothing
// and runs without the battle's GameManager.
//
// The enemy keeps a brain that is added disabled (so its drive takes it for a computer's tank)
// and is driven through that brain's held command only: every frame the hub turns the enemy's
// turret towards the player, and once in the third lesson it pulls the trigger.
//
// Reached through TutorialManager::instance(engine). The scene builder authors its references
// (the constructor's callback runs first thing at creation, as an authored scene's fields are in
// place before its components wake); the HUD's buttons call Menu, TryAgain, RateUS and ShowPause.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/ui/HandlerList.h"
#include "platform/ui/UiTypes.h"

namespace af {
class ButtonWidget;
class FollowCamera;
class ImageView;
class Label;
class Object;
}

class IngameTankInfo;
class PlayerData;
class PopupInfo;
class StatePatternEnemy;
class TankController;
class Wall;

class TutorialManager : public af::Component {
public:
    static inline const af::PerRun<TutorialManager> instance{};

    using Authoring = std::function<void(TutorialManager&)>;
    explicit TutorialManager(Authoring author = {}) : author(std::move(author)) {}

    af::Object* playerSpawn = nullptr;
    af::Object* botSpawn = nullptr;
    TankController* allyTank = nullptr;     // the AntiNazy side's tank
    TankController* germanyTank = nullptr;  // the Nazy side's tank
    PlayerData* playerData = nullptr;       // only currentPlayerAlly is read
    PopupInfo* popupInfo = nullptr;
    TankController* playerController = nullptr;  // set at start
    TankController* botController = nullptr;     // set at start
    bool goToPoint = false;    // lesson 1 done: a tank reached the destination
    bool shootToWall = false;  // lesson 2 done: a shell entered the fence
    bool enemyShoot = false;   // lesson 3 done: the enemy has fired
    bool repair = false;       // lesson 4 done: the repair button was pressed
    bool destroyEnemy = false; // lesson 5 done: the enemy's armour reached 0
    af::ButtonWidget* shootButton = nullptr;  // kept for the scene; no rule binds it
    af::ButtonWidget* healButton = nullptr;
    Wall* wall = nullptr;  // its direct children are the fence's pieces
    af::Object* greenPoint = nullptr;
    af::ImageView* cooldownIndicator = nullptr;  // the player's gun writes its reload here
    af::Object* WinScreen = nullptr;
    af::Object* PauseScreen = nullptr;
    af::Label* repairAmountLabel = nullptr;
    af::Label* additionalAmmoAmountLabel = nullptr;  // kept for the scene
    af::ImageView* fireImage = nullptr;              // kept for the scene
    af::Object* additionalAmmoSelected = nullptr;    // kept for the scene
    af::Object* simpleAmmoSelected = nullptr;        // kept for the scene
    af::ButtonWidget* repairButton = nullptr;        // kept for the scene
    IngameTankInfo* left = nullptr;   // the player's health bar
    IngameTankInfo* right = nullptr;  // the enemy's health bar
    af::HandlerList<> destroyWall;    // others may subscribe; the tutorial never raises it
    af::FollowCamera* mainCamera = nullptr;  // the kit's main camera, pointed at the player's tank

    // The enemy turret's angle as last read, signed: (0, 180) as it is, else minus 360 (deg).
    float rotationOfTheGun = 0;

    void DestroyWall();
    void HideWall();
    void Menu();
    void TryAgain();
    void RateUS();
    void ShowPause(bool b);
    void ShowPopupInfo(const std::string& message, af::UiColor color, bool showTimeIndependent);
    // The enemy's barrel points at the player's tank: a ray along it meets the player first.
    bool CanHit() const;

    // The script's log markers as they were written, each with the game seconds since the
    // tutorial started (its first frame).
    struct Marker {
        std::string text;
        double seconds = 0;
    };
    const std::vector<Marker>& Markers() const { return markers; }
    // The game time of the tutorial's start.
    double StartedAt() const { return startTime; }
    // The lesson whose text is up (1..5), 0 before the first; 6 once the win screen is shown.
    int Lesson() const { return lesson; }

    // What the script waits and writes, in game seconds and canvas texts.
    static constexpr double FirstWait = 1;
    static constexpr double HideWallDelay = 2;  // also the fence's collider after the hit
    static constexpr double WinDelay = 2;
    static constexpr double EnemyCheckPeriod = 0.3;
    static constexpr float HealedBar = 0.8f;
    static constexpr float LessonFiveBar = 0.3f;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    af::Routine LessonScript();
    af::Routine EnemyCheck();
    void Mark(const char* text);
    void TrackPlayerWithEnemyTurret();
    void FireEnemyGun();
    void SetWallTrigger();
    void DisableWallCollider();

    Authoring author;
    af::Handle<StatePatternEnemy> botBrain;
    bool wallHit = false;
    int lesson = 0;
    double startTime = 0;
    std::vector<Marker> markers;
};
