/*
 * Registers one handler per event kind, keyed by the member that names it. A handler first checks
 * the event's shape and leaves through Bad if it does not fit; otherwise it looks up the current
 * Input and forwards the values. No state is kept here, and Input is fetched anew for each event,
 * so a replaced Input needs no new registration.
 */
#include "platform/input/ScriptInputBackend.h"

#include <limits>
#include <string>

#include "platform/core/InputScriptInternal.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace gh {
namespace {
using json = nlohmann::json;

// Returns void so that a handler can warn and leave in one statement, return Bad(...).
void Bad(const json& e, const char* why) {
  Log::Warning(std::string("Input event ignored (") + why + "): " + InputScriptRouting::Describe(e));
}

// Leaves *down unset on false, so callers may read it only after success. Numbers such as 1 are
// refused; only true and false count.
bool Down(const json& e, bool* down) {
  auto it = e.find("down");
  if (it == e.end() || !it->is_boolean()) return false;
  *down = it->get<bool>();
  return true;
}

// A missing member and one that is not a number both give fallback.
float Num(const json& o, const char* key, float fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<float>() : fallback;
}
}  // namespace

void ScriptInputBackend::Register() {
  InputScriptRouting::SetHandler("key", [](const json& e) {
    bool down;
    // Indexing a const json needs the member to exist, so this relies on the handler being called
    // only for events that have "key". The other handlers rely on their own member likewise.
    if (!e["key"].is_string() || !Down(e, &down)) return Bad(e, "needs \"key\":name and \"down\":bool");
    if (Input* in = Engine::services().input())
      if (!in->KeyByName(e["key"].get<std::string>(), down)) Bad(e, "unknown key name");
  }, true);
  InputScriptRouting::SetHandler("button", [](const json& e) {
    bool down;
    if (!e["button"].is_number_integer() || !Down(e, &down)) return Bad(e, "needs \"button\":0..6 and \"down\":bool");
    int b = e["button"].get<int>();
    if (b < 0 || b > 6) return Bad(e, "button outside 0..6");
    if (Input* in = Engine::services().input()) in->MouseButton(b, down);
  }, true);
  InputScriptRouting::SetHandler("mouse", [](const json& e) {
    const json& m = e["mouse"];
    if (!m.is_object()) return Bad(e, "\"mouse\" must be an object");
    bool hasPos = m.contains("x") || m.contains("y"), hasDelta = m.contains("dx") || m.contains("dy");
    if (!hasPos && !hasDelta) return Bad(e, "\"mouse\" needs x/y or dx/dy");
    // A lone x is refused because y would default to 0 and move the pointer there. A lone dx is
    // fine: {"dx":5} moves by (5, 0).
    if (hasPos && !(m.contains("x") && m.contains("y"))) return Bad(e, "\"mouse\" needs both x and y");
    Input* in = Engine::services().input();
    if (!in) return;
    // No queries here: a query would close this frame's input before the other events arrive.
    const Vec2 pos(Num(m, "x", 0), Num(m, "y", 0)), delta(Num(m, "dx", 0), Num(m, "dy", 0));
    if (hasPos && hasDelta) {
      in->MouseMotion(pos, delta);  // as a device reports it (a locked pointer stays put)
    } else if (hasPos) {
      in->MouseMoveTo(pos);
    } else {
      in->MouseMoveBy(delta);
    }
  }, true);
  InputScriptRouting::SetHandler("wheel", [](const json& e) {
    if (!e["wheel"].is_number()) return Bad(e, "\"wheel\" must be a number");
    if (e.contains("x") && !e["x"].is_number()) return Bad(e, "wheel \"x\" must be a number");
    // The sideways "x" sits beside "wheel" in the event itself, not in a nested object, and counts
    // as 0 when absent.
    if (Input* in = Engine::services().input()) in->Wheel(Vec2(Num(e, "x", 0), e["wheel"].get<float>()));
  }, true);
  InputScriptRouting::SetHandler("touch", [](const json& e) {
    const json& t = e["touch"];
    // The order matters: the object test comes before contains, and contains before each index.
    if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer() || !t.contains("phase") ||
        !t["phase"].is_string())
      return Bad(e, "needs \"touch\":{\"id\":int,\"x\":..,\"y\":..,\"phase\":..}");
    std::string p = t["phase"].get<std::string>();
    TouchPhase phase;
    if (p == "began") phase = TouchPhase::Began;
    else if (p == "moved") phase = TouchPhase::Moved;
    else if (p == "ended") phase = TouchPhase::Ended;
    else if (p == "canceled" || p == "cancelled") phase = TouchPhase::Canceled;
    else return Bad(e, "touch phase must be began, moved, ended or canceled");
    if (Input* in = Engine::services().input()) {
      // NaN marks a coordinate the event did not give, where 0 would be a real position.
      // InputRecorder::Touch leaves out NaN coordinates, so they come back as NaN on replay.
      const float keep = std::numeric_limits<float>::quiet_NaN();
      in->TouchEvent(t["id"].get<int>(), Vec2(Num(t, "x", keep), Num(t, "y", keep)), phase);
    }
  }, true);
  InputScriptRouting::SetHandler("axis", [](const json& e) {
    // Whole numbers such as 1 pass as well as fractions; both are converted to float.
    if (!e["axis"].is_string() || !e.contains("value") || !e["value"].is_number())
      return Bad(e, "needs \"axis\":name and \"value\":number");
    if (Input* in = Engine::services().input()) in->Axis(e["axis"].get<std::string>(), e["value"].get<float>());
  }, true);
}

}  // namespace gh
