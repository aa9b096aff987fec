#pragma once
// Marks the templates of computer-driven tanks. It carries nothing and does nothing: the AI
// brain (StatePatternEnemy) is what drives a tank and what the kit looks for.
#include "platform/engine/Component.h"

class TankAiController : public af::Component {};
