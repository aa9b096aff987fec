#pragma once
// The demo battlefield, built from the same components the game uses. Window-free: it only
// creates objects, so tests can build it and hand it to a renderer of their choosing.
#include "platform/engine/Engine.h"

namespace af {

class Label;

struct DemoOptions {
    int tanks = 16;          // in view, in four rows
    float rain = 0.6f;       // intensity, 0 for dry weather
    bool explosion = true;
    bool widgets = true;     // title, a health bar, a reload ring and a status line
};

struct DemoScene {
    Object* camera = nullptr;
    Label* status = nullptr;  // the tool writes its frame rate here
    Label* title = nullptr;
};

DemoScene BuildDemoScene(Engine& engine, const DemoOptions& options);

// Height of the demo terrain at a point, metres.
float DemoTerrainHeight(float x, float z);

} // namespace af
