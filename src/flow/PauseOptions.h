#pragma once
// The pause menu's options: look sensitivity, inverted look, field of view, volume, frame rate
// and key bindings. Each change applies at once and is kept in the preferences, read back when
// the game scene starts.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Object.h"
#include "player/PlayerControls.h"

namespace gh {

class Character;
class TextLabel;

class PauseOptions : public Component {
 public:
  // Wired by the scene builder.
  Character* character = nullptr;  // its look speed, inverted look and field of view
  float mouseDegrees = 0.1f;       // the character's look speed at 100%
  TextLabel* sensitivityText = nullptr;
  TextLabel* invertText = nullptr;
  TextLabel* fovText = nullptr;
  TextLabel* volumeText = nullptr;
  TextLabel* fpsText = nullptr;
  // One label per action, in PlayerAction order: "forward: w", or a prompt while it waits.
  std::array<TextLabel*, static_cast<std::size_t>(PlayerAction::Count)> bindingTexts{};

  // Preference keys and their ranges; a stored value outside is ignored.
  static constexpr const char* kSensitivity = "MouseSensitivity";  // percent [Limit: 10..500]
  static constexpr const char* kInvert = "InvertLook";            // 0 or 1
  static constexpr const char* kFieldOfView = "FieldOfView";      // degrees [Limit: 60..120]
  static constexpr const char* kVolume = "Volume";                // percent [Limit: 0..100]
  static constexpr int kFrameRates[] = {30, 60, 90, 120, 144, 240};

  int sensitivity() const { return sensitivity_; }
  bool inverted() const { return invert_; }
  int fieldOfView() const { return fov_; }
  int volume() const { return volume_; }
  int frameRate() const { return fps_; }

  // steps: how many notches up (positive) or down.
  void ChangeSensitivity(int steps);
  void ToggleInvert();
  void ChangeFieldOfView(int steps);
  void ChangeVolume(int steps);
  void ChangeFrameRate(int steps);
  // The next key pressed becomes this action's; Escape gives up.
  void BeginRebind(PlayerAction action);
  bool rebinding() const { return rebinding_ >= 0; }

  void OnStart() override;
  void OnUpdate() override;
  // Escape pressed while a rebind waits belongs to the rebind, not to the pause.
  bool ConsumedEscape() const;

 private:
  void Apply();
  void ShowAll();
  void ShowBinding(PlayerAction a);
  int sensitivity_ = 100, fov_ = 100, volume_ = 100, fps_ = 120;
  bool invert_ = false;
  int rebinding_ = -1;
  int64_t escapeFrame_ = -1;
  int64_t rebindFrame_ = -1;
};

}  // namespace gh
