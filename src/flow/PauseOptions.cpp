/*
 * Keeps the current option values and pushes them to the character, the audio listener and the
 * frame rate. Each change follows one path: limit the value, store it, Apply, redraw the labels,
 * trace. A key rebind spans frames instead: BeginRebind marks the waiting action and OnUpdate
 * takes the next key or Escape.
 */
#include "flow/PauseOptions.h"

#include <algorithm>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "player/Character.h"

namespace gh {
namespace {
constexpr int kSensitivityMin = 10, kSensitivityMax = 500, kSensitivityStep = 10;
constexpr int kFovMin = 60, kFovMax = 120, kFovStep = 5;
constexpr int kVolumeStep = 10;
constexpr int kKeyCodes = 256;  // past every code Input names

// An out-of-range value is replaced by the fallback, not clamped: a stored sensitivity of 600
// gives 100, not 500.
int Stored(const char* key, int fallback, int lo, int hi) {
  const int v = Prefs::GetInt(key, fallback);
  return v < lo || v > hi ? fallback : v;
}
void SetText(TextLabel* t, std::string s) {
  if (t) t->text = std::move(s);
}
}  // namespace

void PauseOptions::OnStart() {
  sensitivity_ = Stored(kSensitivity, 100, kSensitivityMin, kSensitivityMax);
  invert_ = Stored(kInvert, 0, 0, 1) == 1;
  // The character's own field of view is the fallback, so it must be read before Apply overwrites
  // it.
  fov_ = Stored(kFieldOfView, character ? static_cast<int>(character->fieldOfView) : 100, kFovMin, kFovMax);
  volume_ = Stored(kVolume, 100, 0, 100);
  // Not range-checked: an unlisted rate stays in force until ChangeFrameRate moves it onto the
  // list.
  fps_ = Prefs::GetInt("FPS", 120);
  Apply();
  ShowAll();
}

void PauseOptions::Apply() {
  if (character) {
    // At 150% with mouseDegrees 0.1 the scale becomes 0.15.
    character->mouseLookScale = mouseDegrees * static_cast<float>(sensitivity_) / 100.0f;
    character->invertLook = invert_;
    character->fieldOfView = static_cast<float>(fov_);
  }
  AudioListener::SetVolume(static_cast<float>(volume_) / 100.0f);
  Time::SetTargetFrameRate(fps_);
}

void PauseOptions::ShowAll() {
  SetText(sensitivityText, std::to_string(sensitivity_) + "%");
  SetText(invertText, invert_ ? "On" : "Off");
  SetText(fovText, std::to_string(fov_));
  SetText(volumeText, std::to_string(volume_) + "%");
  SetText(fpsText, std::to_string(fps_));
  for (int i = 0; i < static_cast<int>(PlayerAction::Count); ++i) ShowBinding(static_cast<PlayerAction>(i));
}

void PauseOptions::ShowBinding(PlayerAction a) {
  const std::size_t i = static_cast<std::size_t>(a);
  const std::string name(PlayerControls::Info(a).name);
  // The prompt depends on rebinding_, so OnUpdate clears that field before it redraws.
  if (rebinding_ == static_cast<int>(i)) SetText(bindingTexts[i], name + ": press a key");
  else SetText(bindingTexts[i], name + ": " + std::string(Input::KeyName(PlayerControls::Key(a))));
}

void PauseOptions::ChangeSensitivity(int steps) {
  // From 490, three notches up give 520, which is cut to 500.
  sensitivity_ = std::clamp(sensitivity_ + steps * kSensitivityStep, kSensitivityMin, kSensitivityMax);
  Prefs::SetInt(kSensitivity, sensitivity_);
  Apply();
  ShowAll();
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "sensitivity"}, {"value", sensitivity_}});
}

void PauseOptions::ToggleInvert() {
  invert_ = !invert_;
  Prefs::SetInt(kInvert, invert_ ? 1 : 0);
  Apply();
  ShowAll();
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "invert"}, {"value", invert_ ? 1 : 0}});
}

void PauseOptions::ChangeFieldOfView(int steps) {
  fov_ = std::clamp(fov_ + steps * kFovStep, kFovMin, kFovMax);
  Prefs::SetInt(kFieldOfView, fov_);
  Apply();
  ShowAll();
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "fov"}, {"value", fov_}});
}

void PauseOptions::ChangeVolume(int steps) {
  volume_ = std::clamp(volume_ + steps * kVolumeStep, 0, 100);
  Prefs::SetInt(kVolume, volume_);
  Apply();
  ShowAll();
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "volume"}, {"value", volume_}});
}

void PauseOptions::ChangeFrameRate(int steps) {
  // The nearest listed rate, then the notches along the list.
  const int n = static_cast<int>(std::size(kFrameRates));
  int at = 0;
  // The strict comparison keeps the lower rate on a tie: 75 is as far from 60 as from 90, so it
  // counts as 60 and one notch up gives 90.
  for (int i = 0; i < n; ++i)
    if (std::abs(kFrameRates[i] - fps_) < std::abs(kFrameRates[at] - fps_)) at = i;
  fps_ = kFrameRates[std::clamp(at + steps, 0, n - 1)];
  Prefs::SetInt("FPS", fps_);
  Apply();
  ShowAll();
  Trace::Emit(TraceEvents::SettingChanged, {{"name", "fps"}, {"value", fps_}});
}

// Starting a second rebind replaces the first, and redrawing all labels removes the old prompt.
void PauseOptions::BeginRebind(PlayerAction action) {
  rebinding_ = static_cast<int>(action);
  rebindFrame_ = Time::frameCount();
  ShowAll();
}

// True only in the frame in which OnUpdate took the Escape. Asked earlier in that frame it is
// still false, but rebinding() is then still true.
bool PauseOptions::ConsumedEscape() const { return escapeFrame_ == Time::frameCount(); }

void PauseOptions::OnUpdate() {
  if (rebinding_ < 0) return;
  // Tested before the key scan, so Escape cancels and can never be bound here.
  if (Input::GetKeyDown("escape")) {
    escapeFrame_ = Time::frameCount();
    rebinding_ = -1;
    ShowAll();
    return;
  }
  if (Time::frameCount() == rebindFrame_) return;  // the click that asked is not the answer
  // If several keys go down in one frame, the lowest code with a name wins; codes without one are
  // skipped because Bind takes a name.
  for (int code = 0; code < kKeyCodes; ++code) {
    if (!Input::GetKeyDown(code)) continue;
    const std::string_view key = Input::KeyName(code);
    if (key.empty()) continue;
    const PlayerAction a = static_cast<PlayerAction>(rebinding_);
    std::string error;
    // A refused key is logged and still ends the wait; the label then shows whatever key
    // PlayerControls reports.
    if (!PlayerControls::Bind(key, PlayerControls::Info(a).name, &error)) Log::Warning("rebind: " + error);
    rebinding_ = -1;
    ShowAll();
    return;
  }
}

}  // namespace gh
