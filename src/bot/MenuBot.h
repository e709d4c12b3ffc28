#pragma once
// The built-in player (--bot) on a menu screen: once nothing blocks the screen's input, it reads
// for a moment (unscaled time) and taps one button, as a finger would, once. The menu scenes give
// it the button that leads on (the main menu's play).
#include <string>

#include "platform/core/Object.h"

namespace gh {

class Button;

class MenuBot : public Component {
 public:
  Button* button = nullptr;         // tapped once
  SceneObject* blocker = nullptr;   // while it is active, taps would be blocked: wait
  std::string panel = "menu";       // names the screen in the trace
  float delay = 0.5f;               // seconds (unscaled) the screen is read first [Limit: >= 0]

  void OnCreate() override;
  void OnUpdate() override;
  bool answered() const { return answered_; }

 private:
  bool AnswerMenu();
  float since_ = -1;
  bool answered_ = false;
  std::string path_;
};

}  // namespace gh
