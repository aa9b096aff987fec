#pragma once
// The battle's state as one number: the physics world's hash (every body's pose and velocities)
// combined with every tank's armour. The same seed and commands give the same number, bit for
// bit; the sim prints it, a replay carries it at every tenth step and at its end.
#include <cstdint>
#include <string>

namespace af {
class Engine;
}

namespace app {

std::uint64_t BattleStateHash(const af::Engine& engine);
// Sixteen lower-case hex digits, as the sim's JSON and the replay tools print it.
std::string HashText(std::uint64_t hash);

} // namespace app
