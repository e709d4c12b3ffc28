/*
 * Sends each log line to the open log file, to stderr if it is an error or echo is on, and to
 * every live Capture. The level helpers all go through Write, which escapes control characters
 * first, so each destination gets the same text. The file, the echo flag and the capture list are
 * process-wide.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Text.h"

namespace gh {
namespace {
std::FILE* g_file = nullptr;
bool g_echo = false;
// Holds plain pointers: a Capture adds itself when built and must remove itself when destroyed, or
// Write would follow a dangling pointer.
std::vector<Log::Capture*>& Captures() {
  static std::vector<Log::Capture*> c;
  return c;
}
const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void Log::Info(std::string_view t) { Write(LogLevel::Info, t); }
void Log::Warning(std::string_view t) { Write(LogLevel::Warning, t); }
void Log::Error(std::string_view t) { Write(LogLevel::Error, t); }

void Log::Write(LogLevel level, std::string_view raw) {
  // A line of the log is one line, whatever the values it echoes hold.
  std::string escaped;
  // The view may come to point into escaped, which is therefore declared outside the if.
  std::string_view text = raw;
  if (HasControlChars(raw)) text = escaped = Printable(raw);
  const int n = static_cast<int>(text.size());
  if (g_file) {
    std::fprintf(g_file, "[%s] %.*s\n", Prefix(level), n, text.data());
    // Flushed after each line, so the lines before a crash reach the file.
    std::fflush(g_file);
  }
  if (level == LogLevel::Error || g_echo) std::fprintf(stderr, "gatehold: %s: %.*s\n", Prefix(level), n, text.data());
  for (Capture* c : Captures()) c->lines_.push_back({level, std::string(text)});
}

void Log::SetFile(const std::string& path) {
  if (g_file) std::fclose(g_file);
  // If the file cannot be opened, g_file is null and Write skips that destination.
  g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Log::SetEcho(bool on) { g_echo = on; }

Log::Capture::Capture() { Captures().push_back(this); }
Log::Capture::~Capture() {
  auto& c = Captures();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}
std::size_t Log::Capture::Count(LogLevel level) const {
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}
bool Log::Capture::Contains(std::string_view f) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text.find(f) != std::string::npos; });
}

}  // namespace gh
