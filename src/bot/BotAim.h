#pragma once
// The bot's sums, apart from the component so they can be checked on their own: which zombie is
// nearest, where to aim to meet it, and the view angles that look there.
#include <vector>

#include "platform/core/Math.h"

namespace gh {

class Enemy;

namespace bot {

// The nearest zombie of both lists that is active and alive (horizontal distance); null when none.
Enemy* NearestLiving(const std::vector<Enemy*>& a, const std::vector<Enemy*>& b, Vec3 from, float* distance = nullptr);

// Where a shot from `eye` at `speed` m/s meets a target now at `at` moving at `velocity`: the
// target's place after the flight time to where it stands now (one step is enough at bullet
// speeds). speed <= 0: no lead.
Vec3 LeadPoint(Vec3 eye, Vec3 at, Vec3 velocity, float speed);

// Yaw (about +Y, +Z toward +X) and pitch (up positive) of a direction, degrees.
Vec2 ViewAngles(Vec3 direction);

}  // namespace bot
}  // namespace gh
