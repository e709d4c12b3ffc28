#pragma once
// Runs the game: headless (fixed frame time, as fast as the machine allows) or in the window.
#include <functional>
#include <string>
#include <vector>

#include "platform/app/CommandLine.h"

namespace gh {

// The window, when this build has one. The render module installs it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Opens the window; false with *error when there is no display.
  virtual bool Open(const AppOptions& options, std::string* error) = 0;
  // One frame: events, then Engine::Frame, then drawing; false once the window closed.
  virtual bool RunFrame() = 0;
  virtual void Close(const AppOptions& options) = 0;
};
void SetWindowHost(WindowHost* host);
// The scene --stress starts in (the game registers its arena); without one --stress is refused.
void SetStressScene(int buildIndex);

// Runs once the command line is read, before anything else starts (the game reads its tuning
// tables here). False refuses the run: *error is its one line on stderr and the exit code is 2.
void SetStartCheck(std::function<bool(std::string* error)> check);

// Exit codes: 0 done, 1 failure at run time, 2 bad command line or unreadable files.
int RunApp(const std::vector<std::string>& args);

}  // namespace gh
