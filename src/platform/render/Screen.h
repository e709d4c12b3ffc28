#pragma once
// The screen the game sees: its size in pixels and the resolution calls. Headless it is a
// 1920 x 1080 screen that takes whatever resolution is set. In the window the scene is drawn at
// this resolution and scaled to the window; resizing the window resets it to the window's size.
#include "platform/core/Callback.h"

namespace gh {

class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  // [Limit: width, height >= 1]; other values are ignored.
  static void SetResolution(int width, int height, bool fullScreen);

  // The window side.
  struct Driver {
    static void SetSize(int width, int height);
    static void SetFullScreenFlag(bool on);
    // Called by SetResolution after the new size is stored; nullptr: headless.
    static void SetResolutionHandler(Callback<void(int, int, bool)> handler);
    static void Reset();
  };
};

}  // namespace gh
