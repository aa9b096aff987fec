#pragma once
// A JSON view of the progress record for `armorfall profile show`: the saved parts with the
// tanks' and missions' keys beside them. Enumerations appear as their integer values.
#include <nlohmann/json_fwd.hpp>

#include "PlayerData.h"

nlohmann::json ToJson(const PlayerData& record);
