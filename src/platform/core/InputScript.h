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
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"

namespace gh {

class InputScript : public EngineService {
 public:
  using Handler = std::function<void(const nlohmann::json& event)>;

  // Deeper nesting is refused when a line is read: echoing or walking such an event would
  // recurse once per level.
  static constexpr int kMaxDepth = 32;
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  // Reads the file; false with *error ("file:line: why") when it cannot be used.
  bool Load(const std::string& path, std::string* error);
  bool LoadText(const std::string& text, std::string* error, const std::string& source = "input");
  // deviceEvent: the handler feeds the Input service, which records such events itself when
  // they take effect; every other event (taps, console lines) goes to the record hook as it runs.
  static void SetHandler(const std::string& kind, Handler h, bool deviceEvent = false);
  static void ClearHandlers();
  // An event for a log line: one line, at most a couple of hundred characters.
  static std::string Describe(const nlohmann::json& event);
  // Called with each console line and non-device event as it runs (--record); nullptr stops.
  static void SetRecordHook(Handler h);

  void OnBeginFrame() override;
  bool finished() const { return next_ >= events_.size(); }
  std::size_t size() const { return events_.size(); }

 private:
  struct Event {
    double t;
    nlohmann::json body;
  };
  std::vector<Event> events_;
  std::size_t next_ = 0;
};

}  // namespace gh
