/*
 * Picks a target and works out lead and view angles from positions alone, keeping no state between
 * calls.
 */
#include "bot/BotAim.h"

#include <cmath>

#include "enemies/Enemy.h"

namespace gh::bot {

Enemy* NearestLiving(const std::vector<Enemy*>& a, const std::vector<Enemy*>& b, Vec3 from, float* distance) {
  Enemy* best = nullptr;
  float bestSq = 0;
  for (const auto* list : {&a, &b})
    for (Enemy* e : *list) {
      if (!e || e->dead || !e->object()->activeInHierarchy()) continue;
      const Vec3 d = e->transform().position() - from;
      const float sq = d.x * d.x + d.z * d.z;
      // On a tie the earlier zombie stays, list a before b.
      if (!best || sq < bestSq) best = e, bestSq = sq;
    }
  // Zero also means none found, so test the pointer.
  if (distance) *distance = best ? std::sqrt(bestSq) : 0.0f;
  return best;
}

Vec3 LeadPoint(Vec3 eye, Vec3 at, Vec3 velocity, float speed) {
  if (speed <= 0) return at;
  // 40 m at 400 m/s takes 0.1 s: a 5 m/s target is led 0.5 m.
  return at + velocity * (glm::length(at - eye) / speed);
}

Vec2 ViewAngles(Vec3 d) {
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // Straight up, flat is 0 and atan2 still gives 90.
  return Vec2(std::atan2(d.x, d.z) * kRad2Deg, std::atan2(d.y, flat) * kRad2Deg);
}

}  // namespace gh::bot
