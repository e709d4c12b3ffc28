#pragma once
// The touch HUD's own widgets: a hold button, the look field and the fire and aim buttons that
// write the character's requests. Each sits on a UI element that takes taps (an Image).
#include <cstdint>

#include "platform/core/Object.h"

namespace gh {

class Character;

// Reports whether it is held, for whoever polls it.
class FixedButton : public Component {
 public:
  bool Pressed = false;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override { Pressed = false; }
};

// The look area of the screen: while a finger (or the mouse) holds it, TouchDist is that
// pointer's movement since the previous frame in pixels; otherwise (0, 0).
class FixedTouchField : public Component {
 public:
  Vec2 TouchDist{0};
  Vec2 PointerOld{0};
  int PointerId = 0;
  bool Pressed = false;
  Character* playerCh = nullptr;

  void OnCreate() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnUpdate() override;
  void OnDisable() override;
};

enum class btnFunction : uint8_t { defa = 0, fire = 1, reload = 2, inspect = 3, switchGun = 4, aim = 5, moveCamera = 6 };

// An on-screen button; the fire and aim kinds hold their request on the character while pressed.
// The other kinds only mark pointerDown (their buttons call the character's operations).
class ButtonController : public Component {
 public:
  btnFunction myType = btnFunction::defa;
  bool pointerDown = false;
  // The player; found on the first frame as the scene's only Character when not set.
  Character* CharacterControlls = nullptr;

  void OnStart() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override;
};

}  // namespace gh
