#pragma once
// How the menu's components reach what the hub holds: the shared record, the gold labels and the
// save, all through MenuManager::instance of their engine (nothing when no menu runs).
#include <array>

namespace af {
class Component;
class Engine;
class ImageView;
class Object;
}
class PlayerData;
struct Tank;

namespace menu {

PlayerData* Record(const af::Engine& engine);
// MenuManager::UpdateGoldLabels, when a menu runs.
void RefreshGold(const af::Engine& engine);
// Saves through the long-lived data container's save component; nothing when there is none.
void SaveProgress(const af::Engine& engine);

// Shows or hides a widget's object, or an object; nothing for a missing one.
void SetShown(af::Component* widget, bool shown);
void SetShown(af::Object* object, bool shown);

// Fills the five characteristic bars of `tank`, given in the order of UpgradeData::UpgradeType
// (armour, speed, damage, reload, detection radius); a missing bar is skipped.
void FillBars(const PlayerData& record, const Tank& tank, const std::array<af::ImageView*, 5>& bars);

} // namespace menu
