#pragma once
// Moves its own scene object over the scene's navmesh, avoiding other agents.
// The fields are read by Navigation every frame; the agent's movement state lives there.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/nav/Navigation.h"

namespace gh {

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;            // m/s
  float acceleration = 8.0f;     // m/s^2, for speeding up and braking
  float angularSpeed = 120.0f;   // deg/s toward the direction of motion
  float radius = 0.15f;
  float height = 2.0f;
  float stoppingDistance = 0.0f;
  bool autoBraking = true;       // slow down so as to stop at the stopping distance
  int avoidancePriority = 50;    // 0 most important .. 99 least
  NavAreaMask areaMask = kAllAreas;
  bool isStopped = false;        // brake and hold, keeping the path
  bool updateRotation = true;

  // Plans a path now (never pending) and follows it. False when the agent is not on the
  // navmesh or no point of the navmesh is near the target.
  bool SetDestination(Vec3 target);
  Vec3 destination() const;
  // Path from the agent to target on its area mask; true for a complete or partial path.
  bool CalculatePath(Vec3 target, NavMeshPath& path) const;
  // Follows a path computed earlier; false for an invalid path.
  bool SetPath(const NavMeshPath& path);
  void ResetPath();
  // Moves the agent to the navmesh point nearest position; clears the path.
  bool Warp(Vec3 position);

  Vec3 velocity() const;
  Vec3 desiredVelocity() const;
  // Along the path to its end; 0 without a path.
  float remainingDistance() const;
  bool hasPath() const;
  bool pathPending() const { return false; }
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Navigation;
  Navigation* nav_ = nullptr;
  int slot_ = -1;
};

}  // namespace gh
