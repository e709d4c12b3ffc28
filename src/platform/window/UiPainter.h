#pragma once
// Draws the UI service's draw list with Dear ImGui draw lists, behind the overlay and console:
// images (sprite, colour, fills, nine-slice borders), text, clipping, and the dissolve effect as
// a noise-threshold cover. Used by the window inside an ImGui frame.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/UI.h"

namespace gh {

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Before the first ImGui frame: the fonts (a TrueType font when the system has one).
  static void LoadFonts();
  // screen: the size the UI laid out for; window: the window's pixels.
  void Draw(const std::vector<UiDrawItem>& items, Vec2 screen, Vec2 window);
  // Frees the textures; the GL context must still be current.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gh
