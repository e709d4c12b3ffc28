#pragma once
// The developer console: named commands with arguments. Reached from input-script lines
// ({"t":1.5,"console":"timescale 0.5"}) and from the console key in the window.
// Unknown commands and bad arguments print one error line and change nothing.
#include <cfloat>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

class Console {
 public:
  using Args = std::vector<std::string_view>;
  // Returns false (after printing why with Error) when the arguments are bad.
  using Handler = std::function<bool(const Args& args)>;

  // Replaces a command of the same name.
  static void Register(std::string name, std::string usage, Handler handler);
  static void Unregister(std::string_view name);
  static bool Has(std::string_view name);
  // Runs one line; false when the command is unknown or refused its arguments.
  static bool Execute(std::string_view line);

  // Command output: stdout and the window's console history.
  static void Print(std::string_view text);
  static void Error(std::string_view text);
  static const std::vector<std::string>& history();
  // help, timescale, quit, app_pause.
  static void RegisterBuiltins();
  static void Clear();

  // Strict: the whole argument is one finite base-10 number within [lo, hi] (no spaces, no '+',
  // nothing that wraps). The command prints its own error when these return false.
  static bool ParseFloat(std::string_view text, float& out, float lo = -FLT_MAX, float hi = FLT_MAX);
  static bool ParseInt(std::string_view text, int& out, int lo = INT_MIN, int hi = INT_MAX);
};

}  // namespace gh
