#include "player/Character.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"

namespace gh {

void Character::OnCreate() {
  controller_ = GetComponent<CharacterController>();
  UpdateGroundPosition();
}

void Character::UpdateGroundPosition() {
  const Vec3 p = transform().position();
  RaycastHit hit;
  if (scene().physics().Raycast(p + Vec3(0, 0.5f, 0), Vec3(0, -1, 0), hit, 50.0f, groundMask, QueryTriggerInteraction::Ignore)) {
    groundPosition = hit.point;
  } else {
    groundPosition = Vec3(p.x, 0, p.z);
  }
}

void Character::OnUpdate() {
  const float dt = Time::deltaTime();
  if (acceptInput && dt > 0) {
    transform().Rotate(Vec3(0, Input::GetAxisRaw("Mouse X") * lookSensitivity, 0), Space::World);
    pitch_ = Mathf::Clamp(pitch_ - Input::GetAxisRaw("Mouse Y") * lookSensitivity, -80.0f, 80.0f);
    if (cameraPivot) cameraPivot->SetLocalRotation(Q::Euler(pitch_, 0, 0));
    if (controller_) {
      Vec3 move = transform().right() * Input::GetAxis("Horizontal") + transform().forward() * Input::GetAxis("Vertical");
      if (glm::length(move) > 1.0f) move = glm::normalize(move);
      verticalSpeed_ = controller_->isGrounded() ? -1.0f : verticalSpeed_ - 9.81f * dt;
      controller_->Move(move * walkSpeed * dt + Vec3(0, verticalSpeed_ * dt, 0));
    }
  }
  UpdateGroundPosition();
}

}  // namespace gh
