/*
 * Turns the argument list into an AppOptions and holds the copy that the rest of the program
 * reads. ParseCommandLine walks the arguments once from left to right, fills the caller's struct
 * as it goes and stops at the first one it cannot accept. It leaves the stored copy alone: the
 * caller hands the result to SetCurrentAppOptions, and until then CurrentAppOptions returns the
 * defaults. File and folder names are taken as text here and opened later.
 */
#include "platform/app/CommandLine.h"

#include <climits>

#include "platform/core/Text.h"

namespace gh {
namespace {
AppOptions g_current;

// Bounds of --seconds: about four months, far past any run and within what the clock resolves.
constexpr double kMaxSeconds = 1e7;
}  // namespace

// Repeats limits that are held as constants elsewhere, such as 1 to 1000 for --stress and the
// headless default of 120 for --fps, so a change to one of those needs a change here too.
const char* UsageText() {
  return "usage: gatehold [options]\n"
         "  (no options)           open the window at the main menu\n"
         "  --headless             run without a window or sound device, as fast as possible\n"
         "  --scene N|NAME         start in this scene, by build index or name (listed below)\n"
         "  --seconds S            end the run after S seconds of game time\n"
         "  --frames N             end the run after N frames\n"
         "  --seed N               seed of the random source (same seed and input: same run)\n"
         "  --fps N                frame rate; headless runs step 1/N seconds per frame (default 120)\n"
         "  --stress N             start in the arena with N wave zombies spread over the yard (1 to 1000)\n"
         "  --data-dir DIR         where saves live (default $XDG_DATA_HOME/gatehold)\n"
         "  --config-dir DIR       where prefs.json lives (default $XDG_CONFIG_HOME/gatehold)\n"
         "  --tables DIR           read the game's tuning tables from DIR (default: data next to gatehold)\n"
         "  --input FILE           play an input script (JSON lines of timed events)\n"
         "  --trace FILE           write every game event as a JSON line\n"
         "  --record FILE          write what the player does as an input script for --input\n"
         "  --bot                  let a simple built-in player play\n"
         "  --touch                play with the on-screen controls (the mouse is one finger)\n"
         "  --skip-build           the game scene starts without its build phase: the gates open at once\n"
         "  --screenshot FILE.png  save the last drawn frame of the window when the run ends\n"
         "  --verbose              echo info lines of the log to stderr\n"
         "  --help                 show this text\n";
}

// Writes straight into o, so after a failure o holds the options read before the bad one. A
// repeated option overwrites its earlier value: --fps 30 --fps 60 leaves 60. --help does not end
// the parse, so a bad option after it still fails.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions& o, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Bound to the element, not to i, so it still names the option after value() has moved i.
    const std::string& a = args[i];
    // Takes the next argument and moves i onto it, so that the loop's own ++i steps past both:
    // with --fps at i = 2 the value is args[3] and the next option read is args[4]. An empty
    // argument counts as missing.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--bot") {
      o.bot = true;
    } else if (a == "--touch") {
      o.touch = true;
    } else if (a == "--skip-build") {
      o.skipBuild = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return fail("--scene needs a build index or a scene name");
    } else if (a == "--seconds") {
      double d;
      if (!value(v) || !ParseNumber(v, d, 0.0, kMaxSeconds))
        return fail("--seconds needs a number of seconds from 0 to 1e7");
      o.seconds = d;
    } else if (a == "--frames") {
      long long n;
      if (!value(v) || !ParseNumber(v, n, 0LL, LLONG_MAX)) return fail("--frames needs a whole number >= 0");
      // Set even for 0, which is not the same as unset: --frames 0 ends the run before its first
      // frame, while no --frames sets no limit.
      o.frames = n;
    } else if (a == "--seed") {
      // Signed range: the trace writes the seed as a signed integer.
      long long n;
      if (!value(v) || !ParseNumber(v, n, 0LL, LLONG_MAX))
        return fail("--seed needs a whole number from 0 to 9223372036854775807");
      o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--fps") {
      int n;
      if (!value(v) || !ParseNumber(v, n, 1, 1000)) return fail("--fps needs a whole number from 1 to 1000");
      o.fps = n;
    } else if (a == "--stress") {
      int n;
      if (!value(v) || !ParseNumber(v, n, 1, kMaxStressZombies))
        return fail("--stress needs a number of zombies from 1 to " + std::to_string(kMaxStressZombies));
      o.stress = n;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return fail("--data-dir needs a folder");
    } else if (a == "--config-dir") {
      if (!value(o.configDir)) return fail("--config-dir needs a folder");
    } else if (a == "--tables") {
      if (!value(o.tablesDir)) return fail("--tables needs a folder");
    } else if (a == "--input") {
      if (!value(o.inputFile)) return fail("--input needs a file");
    } else if (a == "--trace") {
      if (!value(o.traceFile)) return fail("--trace needs a file");
    } else if (a == "--record") {
      if (!value(o.recordFile)) return fail("--record needs a file");
    } else if (a == "--screenshot") {
      if (!value(o.screenshotFile)) return fail("--screenshot needs a .png file");
      // The shortest name accepted has one character before the extension: a.png passes, .png does
      // not. The size test must come first, since size() - 4 would wrap round on a shorter name
      // and substr would throw. Case counts, so shot.PNG is refused.
      if (o.screenshotFile.size() < 5 || o.screenshotFile.substr(o.screenshotFile.size() - 4) != ".png")
        return fail("--screenshot needs a file ending in .png");
    } else {
      return fail("unknown option '" + Printable(a.substr(0, 80)) + "' (try --help)");
    }
  }
  // Headless runs draw nothing: a screenshot would be an empty promise.
  if (o.headless && !o.screenshotFile.empty() && !o.help)
    return fail("--screenshot needs the window; headless runs draw nothing");
  return true;
}

// The reference points at the stored copy, so one that is kept shows the new options after the
// next SetCurrentAppOptions.
const AppOptions& CurrentAppOptions() { return g_current; }
// RunApp calls this before the start check, which can therefore read the options already.
void SetCurrentAppOptions(const AppOptions& o) { g_current = o; }

}  // namespace gh
