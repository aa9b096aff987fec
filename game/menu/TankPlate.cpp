/*
 * Copies the current tank's name and sprite into two optional widgets on enable, and blanks them
 * when there is no record or tank.
 */
#include "game/menu/TankPlate.h"

#include "game/data/PlayerData.h"
#include "game/menu/MenuAccess.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void TankPlate::OnEnable() {
    const PlayerData* record = menu::Record(GetEngine());
    const Tank* tank = record ? record->currentPlayerTank : nullptr;
    if (nameLabel) nameLabel->SetText(tank ? tank->tankName : "");
    if (picture) picture->sprite = tank ? tank->tankSprite : "";
}
