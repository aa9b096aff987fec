#pragma once
// The tutorial's screen, on the battle HUD's 1280x720 canvas that keeps its height: the
// player's health bar top left and the enemy's top right, the pause button and the message line
// top centre, the fire button in its reload ring and the repair button with its kit count
// bottom right, a legend of the keys bottom left, and the pause and win screens. The scene
// builder makes it and hands its parts to the TutorialManager, then wires the buttons to the
// manager's operations.
namespace af {
class ButtonWidget;
class Engine;
class ImageView;
class Label;
class Object;
}

class IngameTankInfo;
class PopupInfo;
class TutorialManager;

struct TutorialHud {
    // The key legend's box in the bottom-left corner, `KeyLegendMargin` in from both edges.
    static constexpr float KeyLegendWidth = 430, KeyLegendHeight = 110, KeyLegendMargin = 16;

    af::Object* canvas = nullptr;
    PopupInfo* popupInfo = nullptr;
    IngameTankInfo* left = nullptr;
    IngameTankInfo* right = nullptr;
    af::ImageView* cooldownIndicator = nullptr;
    af::ButtonWidget* fireButton = nullptr;
    af::ImageView* fireImage = nullptr;
    af::ButtonWidget* repairButton = nullptr;
    af::Label* repairAmountLabel = nullptr;
    af::ButtonWidget* pauseButton = nullptr;

    af::Object* pauseScreen = nullptr;
    af::ButtonWidget* resumeButton = nullptr;
    af::ButtonWidget* pauseMenuButton = nullptr;
    af::ButtonWidget* pauseTryAgainButton = nullptr;
    af::ButtonWidget* pauseRateUsButton = nullptr;

    af::Object* winScreen = nullptr;
    af::ButtonWidget* winMenuButton = nullptr;
    af::ButtonWidget* winTryAgainButton = nullptr;
    af::ButtonWidget* winRateUsButton = nullptr;
};

// The message line's times: each lesson's text holds this long and takes as long again to go,
// fading over the last FlashTime (seconds of game time): long enough to read twice.
inline constexpr float TutorialShowTime = 5;
inline constexpr float TutorialFlashTime = 1.5f;

// The bars come from the battle's health-bar templates, which must be registered.
TutorialHud BuildTutorialHud(af::Engine& engine);
// Pause, resume, Menu, Try again and Rate us call the manager's operations.
void WireTutorialHud(const TutorialHud& hud, TutorialManager& manager);
