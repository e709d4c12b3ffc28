#pragma once
// The touch HUD of the game scene: the floating joystick, the look field and the buttons.
#include "platform/core/Scene.h"

namespace gh {

class Button;
class ButtonController;
class Character;
class FixedTouchField;
class FloatingJoystick;

struct TouchHud {
  FloatingJoystick* joystick = nullptr;
  FixedTouchField* lookField = nullptr;
  ButtonController* fire = nullptr;  // held: fire
  ButtonController* aim = nullptr;   // held: aim
  // Clicks, bound to the character's operations by the builder that owns the character.
  Button* reload = nullptr;
  Button* inspect = nullptr;
  Button* grenade = nullptr;
  Button* jump = nullptr;
  Button* crouch = nullptr;
  Button* switchGun = nullptr;
  Button* aimToggle = nullptr;
};

// Fills `controls` (a rect covering the screen, shown in touch mode) with the look field and the
// buttons, and `joystickArea` (the lower-left rect) with the floating joystick. The fire and aim
// buttons and the look field write to `player`.
TouchHud BuildTouchHud(Scene& s, SceneObject* controls, SceneObject* joystickArea, Character* player);

}  // namespace gh
