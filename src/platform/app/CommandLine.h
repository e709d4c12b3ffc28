#pragma once
// The gatehold command line.
#include <optional>
#include <string>
#include <vector>

namespace gh {

struct AppOptions {
  bool headless = false;
  bool help = false;
  bool bot = false;
  bool verbose = false;
  bool touch = false;  // on-screen controls, the mouse acting as one finger
  bool skipBuild = false;  // the game scene starts without its build phase: the gates open at once
  std::string scene;  // build index or name; empty: the main menu (0)
  std::optional<double> seconds;
  std::optional<long long> frames;
  std::optional<unsigned long long> seed;
  std::optional<int> fps;
  std::optional<int> stress;  // wave zombies of a stress arena
  std::string dataDir, configDir, tablesDir, inputFile, traceFile, screenshotFile, recordFile;
};

// False with a one-line *error for unknown flags, missing or bad values.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& out, std::string* error);
const char* UsageText();

// Bounds of --stress.
constexpr int kMaxStressZombies = 1000;

// What the run was started with; game code reads `bot` and the like here.
const AppOptions& CurrentAppOptions();
void SetCurrentAppOptions(const AppOptions& o);

}  // namespace gh
