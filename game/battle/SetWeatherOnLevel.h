#pragma once
// The map's rain: on before the first frame when the current mission entry asks for it (the
// entry the menu chose, also in battlefield battles fought on another map), never in
// multiplayer, where the players' entries could differ.
#include "platform/engine/Component.h"

namespace af {
class ParticleEmitter;
class Object;
}

class TankController;

class SetWeatherOnLevel : public af::Component {
public:
    static constexpr float RainIntensity = 0.5f;

    af::ParticleEmitter* rain = nullptr;
    af::Object* snow = nullptr;  // no rule uses it
    TankController* player = nullptr;  // no rule uses it

    void ChangeWeather();

protected:
    void OnFirstFrame() override { ChangeWeather(); }
};
