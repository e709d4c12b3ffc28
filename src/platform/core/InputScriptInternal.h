#pragma once
// Engine side only: how the input and UI services take the events of an input script.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/InputScript.h"

namespace gh {

class InputScriptRouting {
 public:
  using Handler = std::function<void(const nlohmann::json& event)>;

  // An event goes to the handler of the first key it holds. deviceEvent: the handler feeds the
  // Input service, which records such events itself when they take effect; every other event
  // (taps, console lines) goes to the record hook as it runs.
  static void SetHandler(const std::string& kind, Handler h, bool deviceEvent = false);
  static void ClearHandlers();
  // An event for a log line: one line, at most a couple of hundred characters.
  static std::string Describe(const nlohmann::json& event);
  // Called with each console line and non-device event as it runs (--record); nullptr stops.
  static void SetRecordHook(Handler h);
};

}  // namespace gh
