#pragma once
// On the player's camera: turns the body about the up axis and the camera about its own x axis
// from the character's look input, after every update of the frame. The pitch stays within
// yClamp; yaw has no limit. While fixniRotaciu is set the view is held level with the body turned
// 180 degrees (the level flow sets it), and play continues from there once it is cleared.
#include "platform/core/Object.h"

namespace gh {

class CharacterBehaviour;
class Rigidbody;

class CameraLook : public Component {
 public:
  Vec2 sensitivity{1, 1};
  Vec2 yClamp{-60, 60};  // lowest and highest pitch, degrees
  bool smooth = false;
  float interpolationSpeed = 25;
  bool fixniRotaciu = false;
  // Taken on the first frame when not wired: the scene's character and its body.
  CharacterBehaviour* playerCharacter = nullptr;
  Rigidbody* playerCharacterRigidbody = nullptr;
  Quat rotationCharacter{1, 0, 0, 0};
  Quat rotationCamera{1, 0, 0, 0};

  // The rotation with its pitch about x limited to yClamp (as a unit quaternion).
  Quat ClampRotation(Quat q) const;
  // Pitch of the camera's local rotation, degrees (up positive).
  float Pitch() const;

  void OnStart() override;
  void OnLateUpdate() override;
};

}  // namespace gh
