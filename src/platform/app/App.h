#pragma once
// Runs the game: headless (fixed frame time, as fast as the machine allows) or in the window.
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

// Exit codes: 0 done, 1 failure at run time, 2 bad command line or unreadable files.
int RunApp(const std::vector<std::string>& args);

}  // namespace gh
