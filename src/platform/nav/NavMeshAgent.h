#pragma once
// Moves its own scene object over the scene's navmesh, avoiding other agents.
// A thin handle: its settings are forwarded to Navigation when set; the movement state lives there.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/nav/Navigation.h"

namespace gh {

class NavMeshAgent : public Component {
 public:
  // Each setter hands its value to the navigation service at once; the service does not read
  // these back every frame.
  float speed() const { return speed_; }
  void SetSpeed(float metresPerSecond);             // [Limit: >= 0; less moves as 0]
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float metresPerSecond2);     // speeding up and braking [Limit: >= 0]
  float angularSpeed() const { return angularSpeed_; }
  void SetAngularSpeed(float degreesPerSecond);     // toward the direction of motion; 0 never turns
  float radius() const { return radius_; }
  void SetRadius(float metres);                     // [Limit: >= 0.01 as used]
  float height() const { return height_; }
  void SetHeight(float metres);                     // [Limit: >= 0.01 as used]
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float metres);           // [Limit: >= 0]
  bool autoBraking() const { return autoBraking_; }
  void SetAutoBraking(bool on);                     // slow down so as to stop at the stopping distance
  int avoidancePriority() const { return avoidancePriority_; }
  void SetAvoidancePriority(int priority);          // 0 most important .. 99 least
  NavAreaMask areaMask() const { return areaMask_; }
  void SetAreaMask(NavAreaMask mask);
  bool isStopped() const { return isStopped_; }
  void SetIsStopped(bool stopped);                  // brake and hold, keeping the path
  bool updateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool on);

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
  // Tells the service the settings changed (nothing when not registered).
  void Forward();

  Navigation* nav_ = nullptr;
  int slot_ = -1;
  float speed_ = 3.5f;
  float acceleration_ = 8.0f;
  float angularSpeed_ = 120.0f;
  float radius_ = 0.15f;
  float height_ = 2.0f;
  float stoppingDistance_ = 0.0f;
  bool autoBraking_ = true;
  int avoidancePriority_ = 50;
  NavAreaMask areaMask_ = kAllAreas;
  bool isStopped_ = false;
  bool updateRotation_ = true;
};

}  // namespace gh
