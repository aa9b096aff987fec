#pragma once
// Scene data naming a mission and its play area; carries no behaviour.
#include "platform/engine/Component.h"

class Area;

class IngameMission : public af::Component {
public:
    int missionId = 0;
    Area* currentArea = nullptr;
};
