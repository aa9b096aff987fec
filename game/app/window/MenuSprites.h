#pragma once
// The menu's small pictures, drawn on the CPU as white shapes on transparent (the widgets tint
// them): the coin, the icons of the crew's bonus types (shield, chevrons, burst, turning arrow,
// radar) and the crew positions' portraits. Registered once when the window opens.
#include <cstdint>
#include <string>
#include <vector>

class PlayerData;

namespace af {
class Renderer;
}

namespace app {

// A square RGBA picture.
struct SquarePicture {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// By sprite key: "menu/coin", "menu/bonus-armor" ... "menu/bonus-radar".
SquarePicture IconPicture(const std::string& key, int size);
// A crew portrait for position `index` (0 commander, 1 driver, 2 loader, 3 gunner).
SquarePicture CrewPortrait(int index, int size);

// The icons under their keys, and a portrait under each crew member's avatar key.
void RegisterMenuSprites(af::Renderer& renderer, const PlayerData& record);

} // namespace app
