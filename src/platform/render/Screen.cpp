/*
 * Holds one process-wide screen state, shared by the game's calls and the window's. SetResolution
 * stores a size and then tells the handler, while the Driver setters store silently, so the window
 * can report its own size without being called back.
 */
#include "platform/render/Screen.h"

#include <utility>

namespace gh {
namespace {
struct State {
  int width = 1920, height = 1080;  // as the UI's headless screen
  bool fullScreen = false;
};
State g_screen;
Callback<void(int, int, bool)> g_handler;
}  // namespace

int Screen::width() { return g_screen.width; }
int Screen::height() { return g_screen.height; }
bool Screen::fullScreen() { return g_screen.fullScreen; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) return;
  g_screen.width = width;
  g_screen.height = height;
  g_screen.fullScreen = fullScreen;
  if (g_handler) g_handler(width, height, fullScreen);
}

void Screen::Driver::SetSize(int width, int height) {
  if (width < 1 || height < 1) return;
  g_screen.width = width;
  g_screen.height = height;
}
void Screen::Driver::SetFullScreenFlag(bool on) { g_screen.fullScreen = on; }
void Screen::Driver::SetResolutionHandler(Callback<void(int, int, bool)> handler) { g_handler = std::move(handler); }
// Back to 1920 x 1080, not full screen, with no handler: later SetResolution calls only store.
void Screen::Driver::Reset() {
  g_screen = State{};
  g_handler.Reset();
}

}  // namespace gh
