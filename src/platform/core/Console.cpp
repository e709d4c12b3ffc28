/*
 * Splits a typed line into words, looks the first one up in a map of commands and hands the rest
 * to its handler. The map and the output history are function-local statics, built on first use,
 * so a command can be registered even before main. Print and Error both add to the history, and
 * Execute traces the outcome of a line that holds a word. The arguments are views into the
 * caller's line, so a handler that keeps one past its call must copy it.
 */
#include "platform/core/Console.h"

#include <cstdio>
#include <map>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"

namespace gh {
namespace {
struct Command {
  std::string usage;
  Console::Handler handler;
};
// The transparent comparison lets find take a string_view without building a std::string.
std::map<std::string, Command, std::less<>>& Commands() {
  static std::map<std::string, Command, std::less<>> c;
  return c;
}
std::vector<std::string>& History() {
  static std::vector<std::string> h;
  return h;
}
std::string_view Shortened(std::string_view word) { return word.substr(0, 80); }
// Keeps the newest 200 entries: at 200 the oldest goes before the new one is added.
void Remember(std::string_view text) {
  auto& h = History();
  if (h.size() >= 200) h.erase(h.begin());
  h.emplace_back(text);
}
}  // namespace

void Console::Register(std::string name, std::string usage, Handler handler) {
  Commands()[std::move(name)] = Command{std::move(usage), std::move(handler)};
}
void Console::Unregister(std::string_view name) {
  auto it = Commands().find(name);
  if (it != Commands().end()) Commands().erase(it);
}
bool Console::Has(std::string_view name) { return Commands().find(name) != Commands().end(); }
// Forgets the built-ins too; the history stays.
void Console::Clear() { Commands().clear(); }

void Console::Print(std::string_view text) {
  // The length is passed along because a string_view need not end in a zero byte.
  std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
  Remember(text);
}

void Console::Error(std::string_view text) {
  Log::Error(text);
  Remember(text);
}

const std::vector<std::string>& Console::history() { return History(); }

bool Console::Execute(std::string_view line) {
  Args words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave start equal to i, so no empty word is added: "timescale  0.5 " gives
    // just timescale and 0.5.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  // A blank line is refused quietly, with no error and no trace event.
  if (words.empty()) return false;
  auto it = Commands().find(words[0]);
  if (it == Commands().end()) {
    Error("Unknown console command: " + std::string(Shortened(words[0])) + " (try 'help')");
    Trace::Emit(TraceEvents::ConsoleLine, {{"line", line}, {"ok", false}});
    return false;
  }
  Args args(words.begin() + 1, words.end());
  // Copy the handler: a command may replace itself.
  Handler h = it->second.handler;
  bool ok = h(args);
  Trace::Emit(TraceEvents::ConsoleLine, {{"line", line}, {"ok", ok}});
  return ok;
}

bool Console::ParseFloat(std::string_view text, float& out, float lo, float hi) {
  return ParseNumber(text, out, lo, hi);
}

bool Console::ParseInt(std::string_view text, int& out, int lo, int hi) { return ParseNumber(text, out, lo, hi); }

void Console::RegisterBuiltins() {
  Register("help", "help: list the commands", [](const Args&) {
    for (const auto& [name, cmd] : Commands()) Print(cmd.usage);
    return true;
  });
  Register("timescale", "timescale X: set the time scale (0 freezes the game)", [](const Args& a) {
    float v;
    if (a.size() != 1 || !ParseFloat(a[0], v, 0.0f, Time::kMaxTimeScale)) {
      Error("timescale: expected one number from 0 to 100");
      return false;
    }
    Time::SetTimeScale(v);
    return true;
  });
  Register("quit", "quit: end the game", [](const Args&) {
    Engine::RequestQuit();
    return true;
  });
  Register("app_pause", "app_pause on|off: act as if the player left the game or came back", [](const Args& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) {
      Error("app_pause: expected on or off");
      return false;
    }
    Engine::SendAppPause(a[0] == "on");
    return true;
  });
}

}  // namespace gh
