#pragma once
// The tutorial's training ground: a flat field ringed by wooded hills, where a new player
// learns in one small loop. Seen from the start: a lane between two low stone walls leads
// ahead, the destination's green marker stands to the right beyond its end, and a worn track
// leads there. From the destination the fence stands straight ahead in front of an earth bank
// that stops the shells that pass it, and the enemy tank waits in a sandbagged pit ahead and to
// the left, in view while the player faces the fence and clear of its line of fire.
//
// Metres, y up, x to the right of the start and z ahead of it (yaws as in docs/maps.md). The
// scene builder places the tanks, the trigger, the marker and the fence at these points; the
// ground and its props are a map of the battle scenes' format, drawn by the same code.
#include "game/scenes/MapData.h"
#include "platform/engine/Math.h"

namespace TrainingGround {

inline constexpr af::Vec3 PlayerSpawn{0, 0, -45};
inline constexpr float PlayerYaw = 0;
inline constexpr af::Vec3 BotSpawn{75, 0, 40};
inline constexpr float BotYaw = 239;  // facing the destination

// Ahead and to the right of the start, past the end of the lane's right-hand wall.
inline constexpr af::Vec3 Destination{22, 0, 8};
inline constexpr af::Vec3 DestinationSize{10, 5, 10};  // the trigger box

// The fence runs across the line from the destination (along z). Its collider is deep enough
// for a shell to be inside it at the end of a physics step (a standard shell covers 3.2 m in
// one), since a trigger cannot stop a shell to be counted.
inline constexpr af::Vec3 Fence{55, 0, 10};
inline constexpr af::Vec3 FenceSize{3.6f, 2.4f, 16};  // depth (x), height, length (z)

// The ground, the hills, the woods, the walls, the farm and the rocks.
af::MapData Map();

} // namespace TrainingGround
