#pragma once
// The weapon customisation screen ("Customize"), reached from the main menu: the shop's stand
// and room with every weapon modelled on it, the primary and the secondary list of weapon
// panels, the attachment buttons, the points label, the 3D list switch and its arrows, and the
// play and menu buttons. Its controller keeps its own store ("WeaponSelection", "WeaponData"+id).
#include <vector>

#include "platform/core/Scene.h"

namespace gh {

class AMainWeaponCustomize;
class APrimarySecondarySwitch;
class Button;

struct CustomizeSceneParts {
  AMainWeaponCustomize* screen = nullptr;
  APrimarySecondarySwitch* sw = nullptr;
  Button* play = nullptr;
  Button* menu = nullptr;
  Button* buy = nullptr;
  Button* customize = nullptr;
  Button* weapons = nullptr;
  Button* arrowLeft = nullptr;
  Button* arrowRight = nullptr;
  // In the panel order: default scope, scopes 1-4, grip, silencers 1-2, laser.
  std::vector<Button*> attachmentButtons;
};

CustomizeSceneParts BuildCustomize(Scene& s);
void BuildCustomizeScene(Scene& s);

}  // namespace gh
