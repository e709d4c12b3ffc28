/*
 * Formats one event at a time into a shared string and copies the finished line to an open file, a
 * caller's vector, or both. Opening, closing and capturing each recompute the flag that Emit
 * tests, so Write runs while at least one of the two is set. The shared state has no lock, so
 * calls must not overlap between threads.
 */
#include "platform/core/Trace.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/Time.h"

namespace gh {
namespace {
std::FILE* g_file = nullptr;
// Borrowed from the caller: it must stay alive until CaptureTo is given another pointer or
// nullptr.
std::vector<std::string>* g_capture = nullptr;
// Reused for every line: it grows to the longest line once and is not freed.
std::string& Buf() {
  static std::string b = [] {
    std::string s;
    s.reserve(8192);
    return s;
  }();
  return b;
}

// One Out at a time: a second one would clear the string the first is still filling.
struct Out {
  std::string& b = Buf();
  Out() { b.clear(); }
  void Put(char c) { b += c; }
  void Put(std::string_view s) { b.append(s); }
  void Escaped(std::string_view s) {
    Put('"');
    // Unsigned, so UTF-8 bytes from 0x80 up are not negative, fail the test below 0x20 and pass
    // through unchanged.
    for (unsigned char c : s) {
      switch (c) {
        case '"': Put("\\\""); break;
        case '\\': Put("\\\\"); break;
        case '\n': Put("\\n"); break;
        case '\r': Put("\\r"); break;
        case '\t': Put("\\t"); break;
        default:
          if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            Put(u);
          } else {
            Put(static_cast<char>(c));
          }
      }
    }
    Put('"');
  }
  void Printf(const char* fmt, auto... a) {
    char tmp[128];
    const int w = std::snprintf(tmp, sizeof tmp, fmt, a...);
    if (w <= 0) return;
    const auto n = static_cast<std::size_t>(w);
    // snprintf returns the full length without the terminator, even when it cut the text: 127
    // still fits tmp, 128 goes the long way.
    if (n < sizeof tmp) {
      b.append(tmp, n);
      return;
    }
    const std::size_t at = b.size();
    b.resize(at + n + 1);
    std::snprintf(b.data() + at, n + 1, fmt, a...);
    b.resize(at + n);
  }
};

void Refresh(bool& enabled) { enabled = g_file || g_capture; }
}  // namespace

bool Trace::Open(const std::string& path) {
  // Closing first frees an earlier file; if fopen then fails, a capture alone can still keep the
  // trace on.
  Close();
  g_file = std::fopen(path.c_str(), "w");
  // Line buffered, so the trace can be followed as it is written: one write per line, and
  // the trace is off unless asked for.
  if (g_file) std::setvbuf(g_file, nullptr, _IOLBF, 1 << 16);
  Refresh(enabled_);
  return g_file != nullptr;
}

void Trace::Close() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  Refresh(enabled_);
}

void Trace::CaptureTo(std::vector<std::string>* lines) {
  g_capture = lines;
  Refresh(enabled_);
}

namespace {
bool MatchesCatalogue(const TraceEvent& event, std::initializer_list<TraceField> fields) {
  // The count goes first, so the index below stays inside the event's used fields.
  if (fields.size() != event.fieldCount) return false;
  std::size_t i = 0;
  for (const TraceField& f : fields)
    if (f.key != event.fields[i++]) return false;
  return true;
}
}  // namespace

void Trace::Write(const TraceEvent& event, std::initializer_list<TraceField> fields) {
  // An emit that disagrees with TraceEvents.h is a programming error: readers go by the list.
  assert(MatchesCatalogue(event, fields) && "trace fields differ from TraceEvents.h");
  (void)MatchesCatalogue;
  Out o;
  o.Printf("{\"t\":%.3f,\"frame\":%lld,\"event\":", Time::unscaledTimeAsDouble(),
           static_cast<long long>(Time::frameCount()));
  o.Escaped(event.name);
  for (const TraceField& f : fields) {
    o.Put(',');
    o.Escaped(f.key);
    o.Put(':');
    switch (f.kind) {
      case TraceField::Kind::Int: o.Printf("%lld", static_cast<long long>(f.i)); break;
      case TraceField::Kind::Float:
        // JSON has no NaN or infinity.
        if (std::isfinite(f.f)) {
          o.Printf("%.6g", f.f);
        } else {
          o.Put("null");
        }
        break;
      case TraceField::Kind::Bool: o.Put(f.i ? "true" : "false"); break;
      case TraceField::Kind::String: o.Escaped(f.s); break;
      case TraceField::Kind::Vector:
        for (int k = 0; k < 3; ++k) {
          o.Put(k == 0 ? '[' : ',');
          if (std::isfinite(f.xyz[k])) {
            o.Printf("%.6g", static_cast<double>(f.xyz[k]));
          } else {
            o.Put("null");
          }
        }
        o.Put(']');
        break;
    }
  }
  o.Put('}');
  if (g_file) {
    std::fwrite(o.b.data(), 1, o.b.size(), g_file);
    std::fputc('\n', g_file);
  }
  // The vector gets its own copy, without the newline, because the next line overwrites the
  // buffer.
  if (g_capture) g_capture->push_back(o.b);
}

}  // namespace gh
