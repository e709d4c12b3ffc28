#pragma once
// The log: info and warnings go to the log file; errors go to stderr and the log file.
// Control characters in a line are escaped, so a line never spans lines.
// Tests capture lines with Log::Capture.
#include <string>
#include <string_view>
#include <vector>

namespace gh {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Opens (appends to) the log file; empty closes it.
  static void SetFile(const std::string& path);
  // Info and warnings are echoed to stderr too (for --verbose).
  static void SetEcho(bool on);

  // While alive, every line is also recorded here (nested captures each see all lines).
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<LogLine>& lines() const { return lines_; }
    std::size_t Count(LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

   private:
    friend class Log;
    std::vector<LogLine> lines_;
  };
};

}  // namespace gh
