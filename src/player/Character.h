#pragma once
// The first-person player. For now it carries what the rest of the game reads of it: the head
// transforms zombies look at, the point on the ground below it, and plain walking and looking
// with keyboard and mouse; weapons, actions and touch controls grow here in place.
#include "platform/core/Object.h"

namespace gh {

class CharacterController;
class FixedTouchField;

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

  // Written by the on-screen fire and aim buttons (ButtonController) and the touch look field.
  bool buttonFire = false;
  bool holdingButtonFire = false;
  bool fireEmpty = true;
  bool holdingButtonAim = false;
  int shotsFired = 0;
  FixedTouchField* TouchField = nullptr;
  void ResetShotsFired() { shotsFired = 0; }
  void SetTouchField(FixedTouchField* ftf) { TouchField = ftf; }

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void UpdateGroundPosition();
  CharacterController* controller_ = nullptr;
  float pitch_ = 0;
  float verticalSpeed_ = 0;
};

}  // namespace gh
