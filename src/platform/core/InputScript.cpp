/*
 * Turns JSON lines into a time-ordered event list and replays it as the game clock advances.
 * Loading checks and sorts the lines; OnBeginFrame then moves a cursor through the list, running
 * console events itself and passing the others to a handler from a shared table. That table and
 * the record hook belong to the process, not to one script, so a handler must be registered before
 * the frame in which its event falls due. An event that finds no handler is logged and skipped.
 */
#include "platform/core/InputScriptInternal.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace gh {

struct InputScript::Events {
  struct Event {
    double t;
    nlohmann::json body;
  };
  std::vector<Event> list;
  // Index of the first event not yet run; playback only moves it forward, and loading puts it back
  // to 0.
  std::size_t next = 0;
};

namespace {
using Handler = InputScriptRouting::Handler;
struct Entry {
  Handler handler;
  bool deviceEvent = false;
};
std::map<std::string, Entry>& Handlers() {
  static std::map<std::string, Entry> h;
  return h;
}
Handler& RecordHook() {
  static Handler h;
  return h;
}

// Deepest nesting of arrays and objects in a line, counted without parsing (brackets inside
// strings do not count). Stops counting once past the limit.
int NestingDepth(std::string_view line) {
  // For [[1],{"a":[2]}] the depth goes 1, 2, 1, 2, 3, so the result is 3.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : line) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > InputScript::kMaxDepth) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

std::string InputScriptRouting::Describe(const nlohmann::json& event) {
  constexpr std::size_t kMax = 200;
  // Depth is bounded when a script is read; dump escapes control characters.
  std::string s = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.size() > kMax) {
    // If a three-byte character starts at byte 199, byte 200 is a continuation byte, so the cut
    // steps back to 199 and drops the whole character.
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    s = s.substr(0, cut) + "... (" + std::to_string(s.size()) + " bytes)";
  }
  return s;
}

void InputScriptRouting::SetHandler(const std::string& kind, Handler h, bool deviceEvent) {
  // Registering a kind again replaces its earlier handler.
  Handlers()[kind] = Entry{std::move(h), deviceEvent};
}
void InputScriptRouting::ClearHandlers() { Handlers().clear(); }
void InputScriptRouting::SetRecordHook(Handler h) { RecordHook() = std::move(h); }

InputScript::InputScript() : events_(std::make_unique<Events>()) {}
InputScript::~InputScript() = default;
bool InputScript::finished() const { return events_->next >= events_->list.size(); }
std::size_t InputScript::size() const { return events_->list.size(); }

bool InputScript::Load(const std::string& path, std::string* error) {
  std::string text, why;
  if (!Files::ReadPath(path, text, &why, kMaxFileBytes)) {
    if (error) *error = why;
    return false;
  }
  return LoadText(text, error, path);
}

bool InputScript::LoadText(const std::string& text, std::string* error, const std::string& source) {
  auto& events = events_->list;
  // Loading replaces the old events even when it then fails, which leaves an empty script that
  // counts as finished.
  events.clear();
  events_->next = 0;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto fail = [&](const std::string& why) {
      if (error) *error = source + ":" + std::to_string(n) + ": " + why;
      events.clear();
      return false;
    };
    // Checked on the raw text, so a line that is too deep never becomes a JSON value.
    if (NestingDepth(line) > kMaxDepth) return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next check.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return fail("not a JSON object");
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0) return fail("needs a time \"t\" >= 0");
    if (j.size() < 2) return fail("has no event besides \"t\"");
    if (j.contains("console") && !j["console"].is_string()) return fail("\"console\" must be a string");
    // Braces evaluate left to right, so the time is read before j is moved from.
    events.push_back({j["t"].get<double>(), std::move(j)});
  }
  // Stable, so events with equal times, such as a key down and up both at 1.0, run in file order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Events::Event& a, const Events::Event& b) { return a.t < b.t; });
  return true;
}

void InputScript::OnBeginFrame() {
  // The small margin lets an event at 1.0 run in a frame whose clock reads 0.9999995.
  const double now = Time::unscaledTimeAsDouble() + 1e-6;
  auto& events = events_->list;
  std::size_t& next = events_->next;
  while (next < events.size() && events[next].t <= now) {
    // This refers into the list, so a handler must not reload this script while it uses the event.
    const nlohmann::json& e = events[next++].body;
    if (e.contains("console")) {
      if (RecordHook()) RecordHook()(e);
      Console::Execute(e["console"].get<std::string>());
      continue;
    }
    bool handled = false;
    // The map is walked in key order, not in the order of the line: an event holding both "key"
    // and "button" goes to the "button" handler if both are registered.
    for (auto& [kind, entry] : Handlers()) {
      if (e.contains(kind)) {
        if (!entry.deviceEvent && RecordHook()) RecordHook()(e);
        entry.handler(e);
        handled = true;
        break;
      }
    }
    if (!handled) Log::Warning("Input event with no handler: " + InputScriptRouting::Describe(e));
  }
}

}  // namespace gh
