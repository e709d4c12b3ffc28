#pragma once
// The developer keys, read through the input service so that a key press from an input script
// reaches them as a real one does: F3 shows or hides the frame timing overlay, the backquote key
// opens or closes the console. While the console is open, typed keys edit a line that Return
// runs (the window also types into its own text box, from its text events). Both toggles are
// traced (dev_panel), so a headless run shows them.
#include <string>

#include "platform/core/Engine.h"

namespace gh {

class DevKeys final : public EngineService {
 public:
  static constexpr std::size_t kMaxLine = 255;

  // Becomes the current one when there is none. Add it to the engine after the input service
  // and the input script, so that it reads this frame's keys.
  DevKeys();
  ~DevKeys() override;
  DevKeys(const DevKeys&) = delete;
  DevKeys& operator=(const DevKeys&) = delete;
  static DevKeys* current();

  void OnBeginFrame() override;

  bool consoleOpen() const { return console_; }
  bool overlayShown() const { return overlay_; }
  // The line typed through the input service since the console opened or last ran a line.
  const std::string& line() const { return line_; }
  // Opening forgets the keys held, so that none stays held in the game.
  void SetConsoleOpen(bool open);
  void SetOverlayShown(bool shown);

 private:
  void Type();

  bool console_ = false;
  bool overlay_ = false;
  std::string line_;
};

}  // namespace gh
