#pragma once
// --record FILE: writes what the player does as an input script (see InputScript.h) that
// `gatehold --headless --input FILE --seed N` plays back. Device events (keys, buttons, mouse,
// wheel, touches, axes) are written by the Input service in the frame they take effect; console
// lines and UI taps where they run. Times are unscaled game time, so a replay stepping the same
// frame times reaches the same trace.
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace gh {

class InputRecorder {
 public:
  // Starts writing to path (replaced); false with *error when it cannot be written.
  static bool Open(const std::string& path, std::string* error);
  static void Close();
  static bool active() { return file_ != nullptr; }

  // Device events, at this frame's unscaled time. No heap use.
  static void Key(std::string_view keyName, bool down);
  static void Button(int button, bool down);
  static void MouseTo(float x, float y);
  static void MouseBy(float dx, float dy);
  static void MouseAt(float x, float y, float dx, float dy);  // device form: at x,y having moved dx,dy
  static void Wheel(float x, float y);
  static void Touch(int id, float x, float y, std::string_view phase);  // NaN x or y: not written
  static void Axis(std::string_view name, float value);
  // A console line, typed or from a script.
  static void ConsoleLine(std::string_view line);
 private:
  // Any other script event (taps, presses), as given.
  static void ScriptEvent(const nlohmann::json& event);
  static void Begin();
  static void End();
  static void String(std::string_view s);
  static inline std::FILE* file_ = nullptr;
};

}  // namespace gh
