#pragma once
// The built-in player's way through the shop (--bot): for each list, the primary then the
// secondary, it keeps an owned stored pick, else picks the strongest weapon it owns (damage x
// rate of fire, automatic weapons first), else buys the strongest one it can afford while
// keeping enough for the cheapest weapon of the other list;
// then it presses play. While the shop's first-run tutorial runs, it taps the tutorial's hand
// instead, each time the hand has arrived, until the tutorial presses play. Like a finger it scrolls an entry into view and taps it, and taps the
// buy, arrow and play buttons; each tap is in the trace (bot_panel).
#include <functional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace gh {

class Button;
class ShopManager;
class TutorialManager;
class WeaponUIDataHolder;

class ShopBot : public Component {
 public:
  ShopManager* shop = nullptr;
  Button* play = nullptr;
  TutorialManager* tutorial = nullptr;  // optional
  Button* tutorialHand = nullptr;       // its tap target
  float tutorialDelay = 0.6f;           // seconds after the first frame before the first tap
  float startDelay = 1.2f;  // seconds after the first frame: the shop has picked its selection
  float stepDelay = 0.3f;   // seconds between taps
  // Whether weapon id keeps firing while the trigger is held, as the bot fights; those that do
  // come first. Unset: all alike.
  std::function<bool(int)> firesWhileHeld;

  void OnStart() override;
  // The entry it would take for the shown list, nullptr when none will do.
  WeaponUIDataHolder* Choose() const;

 private:
  Sequence Run();
  Sequence Slot();
  Sequence Tutorial();
  bool TapObject(SceneObject* o);
};

}  // namespace gh
