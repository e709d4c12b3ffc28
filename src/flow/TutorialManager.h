#pragma once
// The first-run tutorial of the shop. Until it has been completed once, every start of the shop
// wipes the player's progress and walks the player, one tap on the pointing hand at a time,
// through picking and buying a primary and a secondary weapon and pressing play; the rest of
// the screen is blocked meanwhile. Completion is kept in the "Tutorial" save file.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace gh {

class Button;
class Collider;
class TextLabel;
class UiRect;

class TutorialManager : public Component {
 public:
  // The save files a start of the tutorial deletes: the player begins from nothing.
  static constexpr const char* kWipedFiles[] = {"BundleCollection", "CollectionData", "BuyData", "WP", "WS"};
  static constexpr int kLastStep = 6;
  static constexpr float kHandMoveSeconds = 0.3f;

  // ---- wiring (the scene builder)
  SceneObject* TutorialHandObject = nullptr;  // the pointing hand; its rect is moved
  SceneObject* bgNonClickable = nullptr;      // full-screen blocker of every other tap
  // Where the hand points: the weapon list, the buy button, the list switch, the play button.
  UiRect* startPosition = nullptr;
  UiRect* buyPosition = nullptr;
  UiRect* switchPosition = nullptr;
  UiRect* playPosition = nullptr;
  // The shop's buttons, pressed on the player's behalf.
  Button* ClickPrimaryWeapon = nullptr;
  Button* ClickBuyBtn = nullptr;
  Button* ClickSecondaryWeapon = nullptr;
  Button* ClickPlay = nullptr;
  // The shop's primary/secondary switch: its component, its collider and its tutorial flip.
  Component* PSB = nullptr;
  Collider* PSBCollider = nullptr;
  std::function<void()> ShowSecondaryTutorial;
  SceneObject* StatsPanel = nullptr;
  // What to do next, by the steps done so far (optional).
  TextLabel* hintText = nullptr;
  std::vector<std::string> hints;
  // Other input of the screen (its keyboard), switched off while the tutorial runs as the
  // blocker is for taps.
  std::vector<Component*> otherInput;

  int stepValue = 0;
  bool canClickAgain = true;

  void OnCreate() override;
  // Bound to the tutorial's tap target (the hand): performs the next step.
  void MoveToCurrentPosition();

  bool running() const { return running_; }

 private:
  void Wipe();
  void TraceStart(const char* action);
  void ShowHint();
  void MoveHandTo(UiRect* target);
  static void Press(Button* b);
  bool running_ = false;
};

}  // namespace gh
