#include "platform/core/Trace.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "platform/core/Time.h"

namespace gh {
namespace {
std::FILE* g_file = nullptr;
std::vector<std::string>* g_capture = nullptr;
char g_buf[8192];

struct Out {
  std::size_t n = 0;
  void Put(char c) {
    if (n + 1 < sizeof g_buf) g_buf[n++] = c;
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
  void Escaped(std::string_view s) {
    Put('"');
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
    if (n >= sizeof g_buf) return;
    int w = std::snprintf(g_buf + n, sizeof g_buf - n, fmt, a...);
    if (w > 0) n = std::min(sizeof g_buf - 1, n + static_cast<std::size_t>(w));
  }
};

void Refresh(bool& enabled) { enabled = g_file || g_capture; }
}  // namespace

bool Trace::Open(const std::string& path) {
  Close();
  g_file = std::fopen(path.c_str(), "w");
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
        if (std::isfinite(f.f)) {
          o.Printf("%.6g", f.f);
        } else {
          o.Put("null");
        }
        break;
      case TraceField::Kind::Bool: o.Put(f.i ? "true" : "false"); break;
      case TraceField::Kind::String: o.Escaped(f.s); break;
    }
  }
  o.Put('}');
  if (g_file) {
    std::fwrite(g_buf, 1, o.n, g_file);
    std::fputc('\n', g_file);
  }
  if (g_capture) g_capture->emplace_back(g_buf, o.n);
}

}  // namespace gh
