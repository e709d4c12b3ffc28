#pragma once
// A standing cylinder that navigation agents are kept out of: after the crowd moves, any agent
// whose body reaches into it is pushed back along the navmesh to its edge (the agent's centre
// ends radius + the agent's radius from the obstacle's axis). It follows its object; it is not
// baked into the navmesh, so paths still lead up to it. A thin handle: the service reads the
// object's position and these two values each frame.
#include "platform/core/Object.h"

namespace gh {

class Navigation;

class NavMeshObstacle : public Component {
 public:
  float radius() const { return radius_; }
  void SetRadius(float metres) { radius_ = metres; }  // [Limit: >= 0]
  // Upward from the object's position; agents standing wholly above or below it are left alone.
  float height() const { return height_; }
  void SetHeight(float metres) { height_ = metres; }  // [Limit: > 0]

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Navigation;
  Navigation* nav_ = nullptr;
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

}  // namespace gh
