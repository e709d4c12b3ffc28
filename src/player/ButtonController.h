#pragma once
// An on-screen hold button of the touch HUD. Only fire and aim act through it: pressing fire asks
// for fire (and starts a new burst), releasing stops it and re-arms the dry-fire click; aim is held
// while pressed. The other buttons call the character's operations directly.
#include "platform/core/Object.h"

namespace gh {

class Character;

enum class btnFunction { defa = 0, fire = 1, reload = 2, inspect = 3, switchGun = 4, aim = 5, moveCamera = 6 };

class ButtonController : public Component {
 public:
  bool pointerDown = false;
  Character* CharacterControlls = nullptr;  // found on the first frame when not wired
  btnFunction myType = btnFunction::defa;

  void OnStart() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
};

}  // namespace gh
