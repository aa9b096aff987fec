#pragma once
// The last screen before a battle: the selected tank (its picture and its five bars), the crew
// cards, the stocks of repair kits and additional shells with the buttons that open their shops,
// and the battle button, or in multiplayer mode the multiplayer screen in its place. Every
// opening reads the record afresh.
#include <array>
#include <vector>

#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class ImageView;
class Label;
class Object;
}

class CrewMemberInfo;

class PrepairScreen : public af::Component {
public:
    af::ButtonWidget* battleButton = nullptr;
    af::ImageView* armorSlider = nullptr;
    af::ImageView* speedSlider = nullptr;
    af::ImageView* damageSlider = nullptr;
    af::ImageView* reloadSlider = nullptr;
    af::ImageView* radarSlider = nullptr;
    af::ButtonWidget* buyAmmo = nullptr;
    af::ButtonWidget* buyRepairKits = nullptr;
    af::Object* ammoPopup = nullptr;
    af::Object* repairKitPopup = nullptr;
    af::Label* currentAmmoAmount = nullptr;
    af::Label* currentKitAmount = nullptr;
    af::ImageView* tankAvatar = nullptr;
    std::vector<CrewMemberInfo*> crewMembers;
    af::Object* multiplayerScreen = nullptr;
    af::Label* prepareTimer = nullptr;  // the multiplayer screen's countdown
    // The scene's own: the five values beside the bars, in the order of the upgrade types.
    std::array<af::Label*, 5> values{};

    // The opening's reading of the record (mode, crew cards, picture, bars, stocks).
    void Refresh();

protected:
    void OnFirstFrame() override;
    void OnEnable() override;
};
