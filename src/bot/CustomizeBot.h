#pragma once
// The built-in player (--bot) on the weapon customisation screen: like a finger it buys the
// weapon shown when it is locked and affordable, opens its attachments and fits the first one
// offered, goes back, switches to the secondary list, picks (and buys) the weapon shown there,
// and presses play. Each tap is in the trace (bot_panel, panel "customize").
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class AMainWeaponCustomize;
class Button;

class CustomizeBot : public Component {
 public:
  AMainWeaponCustomize* screen = nullptr;
  Button* arrow = nullptr;  // flips the lists
  Button* play = nullptr;
  float startDelay = 1.2f;  // seconds: the screen's reveal has passed
  float stepDelay = 0.4f;   // seconds between taps

  void OnStart() override;

 private:
  Sequence Run();
  Sequence BuyIfLocked();
  bool TapObject(SceneObject* o);
  static bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
};

}  // namespace gh
