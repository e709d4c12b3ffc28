#pragma once
// Input scripts (--input FILE): JSON lines, each an event at an unscaled game time "t":
//   {"t":1.0,"key":"w","down":true}                 key names: platform/input/Input.h
//   {"t":1.0,"button":0,"down":true}                mouse button
//   {"t":1.0,"mouse":{"dx":5,"dy":0}}               mouse motion (or {"x":..,"y":..} to a point)
//   {"t":1.0,"wheel":1}                             wheel notches
//   {"t":1.0,"touch":{"id":1,"x":100,"y":200,"phase":"began"}}   began, moved, ended, canceled
//   {"t":1.0,"axis":"Horizontal","value":1}         joystick axis
//   {"t":2.5,"tap":"Canvas/HUD/Fire"}               UI element by path: "tap", "press", "release"
//   {"t":3,"console":"kill_all"}
// Console lines run here; every other kind goes to the handler registered for its key, by the
// input service (platform/input/ScriptInputBackend.h) and the UI service (platform/ui/UI.h).
// --record writes the same form (platform/input/InputRecorder.h).
#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace gh {

// The services that take script events register their handlers through
// platform/core/InputScriptInternal.h (engine side only).
class InputScript : public EngineService {
 public:
  // Deeper nesting is refused when a line is read: echoing or walking such an event would
  // recurse once per level.
  static constexpr int kMaxDepth = 32;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  InputScript();
  ~InputScript() override;

  // Reads the file; false with *error ("file:line: why") when it cannot be used.
  bool Load(const std::string& path, std::string* error);
  bool LoadText(const std::string& text, std::string* error, const std::string& source = "input");

  void OnBeginFrame() override;
  bool finished() const;
  std::size_t size() const;

 private:
  struct Events;
  std::unique_ptr<Events> events_;
};

}  // namespace gh
