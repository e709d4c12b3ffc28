#pragma once
// The first-person player. For now it carries what the rest of the game reads of it: the head
// transforms zombies look at, the point on the ground below it, and plain walking and looking
// with keyboard and mouse; weapons, actions and touch controls grow here in place.
#include "platform/core/Object.h"

namespace gh {

class CharacterController;

class Character : public Component {
 public:
  Transform* headT = nullptr;             // zombies look here
  Transform* headTOffsetObject = nullptr;  // shared look target of the zombies' head jerk
  Transform* cameraPivot = nullptr;        // pitch turns this
  Vec3 groundPosition{0};                  // the point on the ground under the player
  LayerMask groundMask = kAllLayers;
  float walkSpeed = 4.0f;
  float lookSensitivity = 2.0f;
  bool acceptInput = true;

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void UpdateGroundPosition();
  CharacterController* controller_ = nullptr;
  float pitch_ = 0;
  float verticalSpeed_ = 0;
};

}  // namespace gh
