#include "platform/app/App.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/app/DevKeys.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Random.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Table.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecorder.h"

namespace gh {
namespace {
WindowHost* g_window = nullptr;
int g_stressScene = -1;
std::function<bool(std::string*)> g_startCheck;

// One line on stderr, whatever the values it echoes hold.
int Fail(const std::string& why) {
  std::fprintf(stderr, "gatehold: %s\n", Printable(why).c_str());
  return 2;
}

#ifndef GATEHOLD_BUILD_ID
#define GATEHOLD_BUILD_ID "unversioned"
#endif

// Headless runs step 1 / this many seconds unless --fps says otherwise. Preferences never change it.
constexpr int kDefaultHeadlessFps = 120;

// The command line as typed, for the trace's first line.
std::string JoinOptions(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    if (!a.empty() && a.find_first_of(" \t'\"") == std::string::npos) {
      out += a;
      continue;
    }
    out += '\'';
    for (char c : a) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    out += '\'';
  }
  return out;
}

// The window needs a display; say so in our words before the video library says it in its own.
// A chosen video driver (SDL_VIDEODRIVER) may need none, so it is left to try.
bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

void PrintHelp() {
  std::fputs(UsageText(), stdout);
  std::fputs("scenes:\n", stdout);
  for (const auto& [index, name] : SceneManager::List()) std::printf("  %-4d %s\n", index, name.c_str());
}

// The data folder's lock goes when the run ends, however it ends.
struct DataDirLock {
  ~DataDirLock() { Files::UnlockDataDir(); }
};

bool ResolveScene(const std::string& s, int& index) {
  if (s.empty()) {
    index = 0;
    return SceneManager::Exists(0);
  }
  // A build index is the whole text in digits and in range; anything else is a name.
  if (ParseNumber(s, index, 0, INT_MAX)) return SceneManager::Exists(index);
  index = SceneManager::IndexOf(s);
  return index >= 0;
}
}  // namespace

void SetWindowHost(WindowHost* host) { g_window = host; }
void SetStressScene(int buildIndex) { g_stressScene = buildIndex; }
void SetStartCheck(std::function<bool(std::string* error)> check) { g_startCheck = std::move(check); }

int RunApp(const std::vector<std::string>& args) {
  AppOptions o;
  std::string error;
  if (!ParseCommandLine(args, o, &error)) return Fail(error);
  if (o.help) {
    PrintHelp();
    return 0;
  }
  if (!o.headless && g_window && !HasDisplay())
    return Fail("no display found (DISPLAY and WAYLAND_DISPLAY are unset); run with --headless to play without a window");
  SetCurrentAppOptions(o);
  // A table that does not read stops the run here: no game on half its tuning.
  if (!o.tablesDir.empty()) Tables::SetDir(std::filesystem::absolute(o.tablesDir).string());
  if (g_startCheck && !g_startCheck(&error)) return Fail(error);

  if (!o.dataDir.empty()) Files::SetDataDir(std::filesystem::absolute(o.dataDir).string());
  if (!o.configDir.empty()) Files::SetConfigDir(std::filesystem::absolute(o.configDir).string());
  // Refused now rather than at the first save: a run whose records cannot be written is lost.
  DataDirLock lock;
  switch (Files::LockDataDir(&error)) {
    case Files::Lock::Taken: break;
    case Files::Lock::Busy:
      return Fail("another gatehold is running on the data folder '" + Files::DataDir() + "'");
    case Files::Lock::Failed: return Fail(error);
  }
  if (!Files::EnsureWritableFolder(Files::ConfigDir(), &error)) return Fail(error);
  std::error_code ec;
  std::filesystem::create_directories(Files::DataDir() + "/logs", ec);
  Log::SetFile(ec ? std::string() : Files::DataDir() + "/logs/gatehold.log");
  Log::SetEcho(o.verbose);
  Prefs::Load();

  int sceneIndex = 0;
  if (o.stress && o.scene.empty()) {
    if (g_stressScene < 0 || !SceneManager::Exists(g_stressScene)) return Fail("--stress needs the arena, which this build lacks");
    sceneIndex = g_stressScene;
  } else if (!ResolveScene(o.scene, sceneIndex)) {
    return Fail("unknown scene '" + (o.scene.empty() ? "0" : o.scene.substr(0, 80)) + "'");
  }
  if (o.stress && sceneIndex != g_stressScene)
    return Fail("--stress builds the arena (scene " + std::to_string(g_stressScene) + "), not scene " +
                std::to_string(sceneIndex));

  if (!o.traceFile.empty() && !Trace::Open(o.traceFile)) return Fail("cannot write the trace file '" + o.traceFile + "'");
  InputScript script;
  if (!o.inputFile.empty() && !script.Load(o.inputFile, &error)) {
    Trace::Close();
    return Fail("cannot use the input script: " + error);
  }
  if (!o.recordFile.empty() && !InputRecorder::Open(o.recordFile, &error)) {
    Trace::Close();
    return Fail("cannot write the recording: " + error);
  }

  // Headless runs are reproducible by default; the window takes a fresh seed unless told.
  const unsigned long long seed = o.seed ? *o.seed : (o.headless ? 1ull : std::random_device{}());
  Random::InitState(seed);
  Console::RegisterBuiltins();
  Time::Driver::Reset();
  // The window paces itself by the target rate, which game code may change later; headless
  // runs step at the command line's rate only, so the same seed and script replay the same.
  if (o.fps) Time::SetTargetFrameRate(*o.fps);
  const int headlessFps = o.fps ? *o.fps : kDefaultHeadlessFps;
  Input input;  // registers itself and the input-script handlers
  Engine::AddService(&input);
  Engine::AddService(&script);
  DevKeys devKeys;  // after the script: reads the keys it pressed this frame
  Engine::AddService(&devKeys);

  if (!o.headless && !g_window) {
    InputRecorder::Close();
    Trace::Close();
    return Fail("this build has no window; run with --headless");
  }
  if (!o.headless && !g_window->Open(o, &error)) {
    InputRecorder::Close();
    Trace::Close();
    return Fail(error + "; run with --headless to play without a window");
  }

  const std::string options = JoinOptions(args);
  Trace::Emit(TraceEvents::RunStarted, {{"fps", o.headless ? headlessFps : Time::targetFrameRate()},
                              {"seed", static_cast<long long>(seed)},
                              {"headless", o.headless},
                              {"scene", sceneIndex},
                              {"build", GATEHOLD_BUILD_ID},
                              {"options", options}});
  SceneManager::LoadNow(sceneIndex);

  long long frames = 0;
  const float headlessDt = 1.0f / static_cast<float>(headlessFps);
  auto done = [&] {
    if (Engine::quitRequested()) return true;
    if (o.frames && frames >= *o.frames) return true;
    if (o.seconds && Time::unscaledTime() >= *o.seconds - 1e-6) return true;
    return false;
  };
  if (o.headless) {
    if (!o.frames && !o.seconds && o.inputFile.empty() && !o.bot)
      Log::Info("headless run without --frames or --seconds: runs until 'quit'");
    while (!done()) {
      Engine::Frame(headlessDt);
      ++frames;
    }
  } else {
    while (!done()) {
      if (!g_window->RunFrame()) break;
      ++frames;
    }
  }
  Trace::Emit(TraceEvents::RunEnded, {{"frames", frames}});
  Engine::Shutdown();
  if (!o.headless) g_window->Close(o);
  Engine::RemoveService(&devKeys);
  Engine::RemoveService(&script);
  Engine::RemoveService(&input);
  InputRecorder::Close();
  Trace::Close();
  return 0;
}

}  // namespace gh
