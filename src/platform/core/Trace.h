#pragma once
// The trace: one JSON line per game event, {"t":..,"frame":..,"event":..,...}, when --trace is
// given. "t" is unscaled game time, the clock input scripts use. Emit costs one branch when off.
// Each line reaches the file as it is written (tail -f works).
// The events and their fields are listed in TraceEvents.h.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TraceEvents.h"

namespace gh {

struct TraceField {
  enum class Kind : uint8_t { Int, Float, Bool, String, Vector };
  std::string_view key;
  Kind kind;
  int64_t i = 0;
  double f = 0;
  std::string_view s;
  float xyz[3] = {0, 0, 0};
  TraceField(std::string_view k, int v) : key(k), kind(Kind::Int), i(v) {}
  TraceField(std::string_view k, long v) : key(k), kind(Kind::Int), i(v) {}
  TraceField(std::string_view k, long long v) : key(k), kind(Kind::Int), i(v) {}
  TraceField(std::string_view k, unsigned v) : key(k), kind(Kind::Int), i(v) {}
  TraceField(std::string_view k, float v) : key(k), kind(Kind::Float), f(v) {}
  TraceField(std::string_view k, double v) : key(k), kind(Kind::Float), f(v) {}
  TraceField(std::string_view k, bool v) : key(k), kind(Kind::Bool), i(v) {}
  TraceField(std::string_view k, const char* v) : key(k), kind(Kind::String), s(v) {}
  TraceField(std::string_view k, std::string_view v) : key(k), kind(Kind::String), s(v) {}
  TraceField(std::string_view k, const std::string& v) : key(k), kind(Kind::String), s(v) {}
  // Written as an array [x, y, z].
  TraceField(std::string_view k, gh::Vec3 p) : key(k), kind(Kind::Vector), xyz{p.x, p.y, p.z} {}
};

class Trace {
 public:
  static bool Open(const std::string& path);
  static void Close();
  // Lines also go here while set (tests); nullptr stops.
  static void CaptureTo(std::vector<std::string>* lines);
  static bool enabled() { return enabled_; }
  // fields: the entry's fields, in its order.
  static void Emit(const TraceEvent& event, std::initializer_list<TraceField> fields = {}) {
    if (enabled_) Write(event, fields);
  }

 private:
  static void Write(const TraceEvent& event, std::initializer_list<TraceField> fields);
  static inline bool enabled_ = false;
};

}  // namespace gh
