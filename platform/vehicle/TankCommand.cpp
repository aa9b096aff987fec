#include "TankCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace af {
namespace {

float Within(float value, float lo, float hi) { return std::isfinite(value) ? std::clamp(value, lo, hi) : 0.0f; }

} // namespace

TankCommand TankCommand::Checked() const {
    TankCommand c = *this;
    c.throttle = Within(throttle, -1, 1);
    c.brake = Within(brake, 0, 1);
    c.steering = Within(steering, -1, 1);
    c.turret = Within(turret, -1, 1);
    c.elevation = Within(elevation, -1, 1);
    c.selectAmmo = std::max(selectAmmo, -1);
    // Any number of steps wraps round a table of a few rows; keep it small enough to add.
    constexpr int Bound = 1 << 16;
    c.ammoStep = std::clamp(ammoStep, -Bound, Bound);
    return c;
}

TankCommand HeldCommand::NextCommand(DriveController&) {
    TankCommand out = command;
    command.fire = false;
    command.halt = false;
    command.selectAmmo = -1;
    command.ammoStep = 0;
    return out;
}

TankCommand CommandList::NextCommand(DriveController&) {
    return next < commands.size() ? commands[next++] : TankCommand{};
}

} // namespace af
