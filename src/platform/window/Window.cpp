// The game window: an SDL2 window with an OpenGL 3.3 core context (libepoxy), the frame limiter,
// the F3 frame-timing overlay, the developer console on the backquote key, F11 fullscreen and
// --screenshot. Linked only into the game binary, where it installs itself as the window host.
// The steady clock read here times frames for the overlay and the limiter; game logic never
// sees it (the frame loop hands the game its frame time).
#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/DevKeys.h"
#include "platform/audio/Audio.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneInternal.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputRecorder.h"
#include "platform/window/OpenAlDevice.h"
#include "platform/render/RenderLook.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/window/UiPainter.h"
#include "platform/ui/UI.h"

namespace gh {
namespace {
// Mesa's llvmpipe and softpipe, and other CPU rasterisers, name themselves so.
bool IsSoftwareRenderer() {
  // Needs a current context. No answer counts as a hardware renderer.
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!r) return false;
  const std::string name(r);
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("Software") != std::string::npos || name.find("SwiftShader") != std::string::npos;
}


using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Physics and navigation times of the current frame, from the frame loop's phase hook.
struct PhaseClock {
  // Indexed by the phase's number; RunFrame reads slot 0 as physics and slot 1 as navigation.
  Clock::time_point began[2];
  double ms[2] = {0, 0};
};
PhaseClock g_phases;

void OnPhase(FramePhase phase, bool begin) {
  const int i = static_cast<int>(phase);
  if (begin) {
    g_phases.began[i] = Clock::now();
  } else {
    // Added, not assigned, so a phase that runs several times in one frame reports its total.
    // RunFrame zeroes the sums before each engine frame.
    g_phases.ms[i] += Ms(Clock::now() - g_phases.began[i]);
  }
}

// Smoothed for reading on screen.
struct Timings {
  double frame = 0, physics = 0, navigation = 0, render = 0, fps = 0;
  // Each sample moves the value a tenth of the way: 10 ms followed by a 20 ms sample shows 11.
  // Zero means no sample yet, so the first one is taken whole.
  void Add(double& v, double sample) { v = v == 0 ? sample : v + (sample - v) * 0.1; }
};

constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;

// SDL scancodes to the input service's key codes, built once.
struct KeyMap {
  // Indexed by scancode; -1 marks a key the game does not know, and HandleInputEvent drops it.
  int codes[SDL_NUM_SCANCODES];
  void Build() {
    std::fill(std::begin(codes), std::end(codes), -1);
    auto set = [&](SDL_Scancode sc, const char* name) { codes[sc] = Input::KeyCode(name); };
    char name[8] = {};
    for (int i = 0; i < 26; ++i) {
      name[0] = static_cast<char>('a' + i);
      name[1] = 0;
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), name);
    }
    // SDL numbers the digit keys 1 to 9 and then 0, on the main row and the keypad alike, so zero
    // is set apart from each loop.
    for (int i = 0; i < 9; ++i) {
      name[0] = static_cast<char>('1' + i);
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), name);
    }
    set(SDL_SCANCODE_0, "0");
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "f%d", i + 1);
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), name);
    }
    for (int i = 0; i < 9; ++i) {
      std::snprintf(name, sizeof name, "[%d]", i + 1);
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), name);
    }
    set(SDL_SCANCODE_KP_0, "[0]");
    const std::pair<SDL_Scancode, const char*> named[] = {
        {SDL_SCANCODE_SPACE, "space"},        {SDL_SCANCODE_RETURN, "return"},
        {SDL_SCANCODE_ESCAPE, "escape"},      {SDL_SCANCODE_TAB, "tab"},
        {SDL_SCANCODE_BACKSPACE, "backspace"}, {SDL_SCANCODE_DELETE, "delete"},
        {SDL_SCANCODE_INSERT, "insert"},      {SDL_SCANCODE_HOME, "home"},
        {SDL_SCANCODE_END, "end"},            {SDL_SCANCODE_PAGEUP, "page up"},
        {SDL_SCANCODE_PAGEDOWN, "page down"}, {SDL_SCANCODE_UP, "up"},
        {SDL_SCANCODE_DOWN, "down"},          {SDL_SCANCODE_LEFT, "left"},
        {SDL_SCANCODE_RIGHT, "right"},        {SDL_SCANCODE_LSHIFT, "left shift"},
        {SDL_SCANCODE_RSHIFT, "right shift"}, {SDL_SCANCODE_LCTRL, "left ctrl"},
        {SDL_SCANCODE_RCTRL, "right ctrl"},   {SDL_SCANCODE_LALT, "left alt"},
        {SDL_SCANCODE_RALT, "right alt"},     {SDL_SCANCODE_CAPSLOCK, "caps lock"},
        {SDL_SCANCODE_MINUS, "minus"},        {SDL_SCANCODE_EQUALS, "equals"},
        {SDL_SCANCODE_LEFTBRACKET, "left bracket"}, {SDL_SCANCODE_RIGHTBRACKET, "right bracket"},
        {SDL_SCANCODE_BACKSLASH, "backslash"}, {SDL_SCANCODE_SEMICOLON, "semicolon"},
        {SDL_SCANCODE_APOSTROPHE, "quote"},   {SDL_SCANCODE_GRAVE, "backquote"},
        {SDL_SCANCODE_COMMA, "comma"},        {SDL_SCANCODE_PERIOD, "period"},
        {SDL_SCANCODE_SLASH, "slash"},        {SDL_SCANCODE_KP_PLUS, "[+]"},
        {SDL_SCANCODE_KP_MINUS, "[-]"},       {SDL_SCANCODE_KP_MULTIPLY, "[*]"},
        {SDL_SCANCODE_KP_DIVIDE, "[/]"},      {SDL_SCANCODE_KP_ENTER, "[enter]"},
        {SDL_SCANCODE_KP_PERIOD, "[.]"},
    };
    for (const auto& [sc, n] : named) set(sc, n);
  }
};

// Gamepad through SDL's game controller API: the left stick moves ("Horizontal", "Vertical"),
// the right stick looks (it moves the pointer); buttons and triggers reach the game as axes named
// "pad a", "pad b", "pad x", "pad y", "pad left shoulder", "pad right shoulder", "pad left stick",
// "pad right stick", "pad left trigger", "pad right trigger" (1 held, 0 released), which the
// player's controls table maps to actions; Start is the escape key.
struct Gamepad {
  static constexpr float kDeadZone = 0.15f;
  static constexpr float kLookPixelsPerSecond = 900.0f;
  SDL_GameController* pad = nullptr;
  // SDL's instance id of the open pad, which its events carry; -1 when there is none.
  SDL_JoystickID id = -1;
  // The right stick's last position, y down as SDL reports it. A stick held still sends no events,
  // so Poll applies this each frame.
  Vec2 look{0};
  // Whether the right and left triggers were last past halfway, so that only a change is sent on.
  bool fire = false, aim = false;

  // Stretches what lies beyond the dead zone back to the full range, so motion starts from 0
  // without a jump: 0.575 becomes (0.575 - 0.15) / 0.85 = 0.5. The clamp catches -32768, which
  // lands just below -1.
  static float Axis(Sint16 raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    if (std::fabs(v) < kDeadZone) return 0;
    return Mathf::Clamp((v - Mathf::Sign(v) * kDeadZone) / (1 - kDeadZone), -1.0f, 1.0f);
  }
  static const char* ButtonAxis(int b) {
    switch (b) {
      case SDL_CONTROLLER_BUTTON_A: return "pad a";
      case SDL_CONTROLLER_BUTTON_B: return "pad b";
      case SDL_CONTROLLER_BUTTON_X: return "pad x";
      case SDL_CONTROLLER_BUTTON_Y: return "pad y";
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "pad left shoulder";
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "pad right shoulder";
      case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "pad left stick";
      case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "pad right stick";
      default: return nullptr;
    }
  }
};

// Joins the window host (Open, then RunFrame for each frame, then Close) with an input backend.
// Events are pushed to the input service as they arrive; Poll adds what has to happen once a
// frame. The window, context, renderer and pad belong to this object, the input service does not.
class SdlWindow final : public WindowHost, public InputBackend {
 public:
  bool Open(const AppOptions& options, std::string* error) override;
  bool RunFrame() override;
  void Close(const AppOptions& options) override;

  // InputBackend: the gamepad's look stick moves the pointer each frame; the cursor settings
  // grab or free the mouse.
  void Poll(InputEvents& events) override;
  void OnCursorChanged(CursorLockMode lock, bool visible) override;

 private:
  bool IsLastFrame() const;
  void HandleEvent(const SDL_Event& e);
  void DrawOverlay();
  void DrawConsole();
  void SetConsoleOpen(bool open);
  void ApplyCursor();
  void SyncScreen();
  Vec2 ToScreen(float x, float y) const;
  Vec2 ToScreenDelta(float dx, float dy) const;
  void HandleInputEvent(const SDL_Event& e, Input& in);

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  UiPainter ui_;
  KeyMap keys_;
  Gamepad pad_;
  // Not owned, and null before Open, after Close or when the engine has no input service.
  Input* input_ = nullptr;
  // Last pointer position in the game's screen pixels. It stands still while the mouse is locked,
  // when only the deltas matter.
  Vec2 mouse_{0};
  // What the game asked for. It is kept unchanged while the console overrides it, so closing the
  // console can restore it.
  CursorLockMode lock_ = CursorLockMode::None;
  bool cursorVisible_ = true;
  bool sdlInit_ = false;
  bool imgui_ = false;
  bool closing_ = false;
  bool console_ = false;  // as the developer keys last had it
  // Asks for the keyboard focus once, at the next DrawConsole.
  bool focusConsole_ = false;
  char consoleLine_[256] = {};
  // Typed lines run at the start of the next frame, where a script's console lines run, so a
  // recording replays them in the same frame.
  std::vector<std::string> pendingLines_;
  // History length when last drawn; a different length scrolls the console to its end.
  std::size_t consoleSeen_ = 0;

  AppOptions options_;
  long long frames_ = 0;
  Clock::time_point lastStart_{};
  Clock::time_point runStart_{};
  Timings smooth_;
  double renderTotal_ = 0;
  // Pixels of the last frame for Close to write; empty when nothing was captured.
  std::vector<uint8_t> shot_;
  int shotW_ = 0, shotH_ = 0;
};

// Sanitizer builds: keep the GL driver loaded until exit, so that leak reports from inside it
// name the driver (and its suppressions match) instead of an unloaded module.
void PinGlDriver() {
#if defined(__SANITIZE_ADDRESS__)
  const char* libs[] = {"libGL.so.1", "libGLX_mesa.so.0", "libglapi.so.0", "swrast_dri.so"};
  for (const char* lib : libs) {
    std::string path = lib;
    // The driver module lies outside the loader's normal search path, so it needs its full path.
    if (path.find("_dri") != std::string::npos) path = "/usr/lib/x86_64-linux-gnu/dri/" + path;
    // The handle is dropped on purpose: RTLD_NODELETE keeps the library mapped, and one that is
    // absent simply fails to load.
    dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE);
  }
#endif
}

// Builds the window in dependency order: SDL, window and context, renderer, ImGui, then the hooks
// into the engine. A failure after SDL starts goes through Close with empty options, which undoes
// what exists and reports no missing screenshot.
bool SdlWindow::Open(const AppOptions& options, std::string* error) {
  options_ = options;
  PinGlDriver();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    if (error) *error = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  sdlInit_ = true;
  // These have to be set before the window is created, because SDL chooses its pixel format from
  // them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // 1280 x 720, or less on a smaller display.
  int width = kDefaultWidth, height = kDefaultHeight;
  SDL_Rect usable;
  // The usable area leaves out desktop panels. If SDL cannot tell it, the default size stands.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  // Multisampling as the look asks (or the "MSAA" preference); a display that refuses it gets a
  // plain window and context. On a software renderer it halves the frame rate, so automatic
  // choice goes without there.
  const int msaaPref = Prefs::GetInt("MSAA", 0);
  // A preference above 0 wins over the look; 0 leaves the choice automatic. Either way the count
  // ends up within 1..8.
  const int samples = std::clamp(msaaPref > 0 ? msaaPref : RenderLook::Current().msaaSamples, 1, 8);
  bool softwareWithout = false;
  // Attempt 0 asks for multisampling, attempt 1 goes without. A sample count of 1 starts at the
  // second.
  for (int attempt = samples > 1 ? 0 : 1; attempt < 2 && !gl_; ++attempt) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attempt == 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attempt == 0 ? samples : 0);
    window_ = SDL_CreateWindow("Gatehold", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window_) continue;
    gl_ = SDL_GL_CreateContext(window_);
    // The renderer's name is known only once a context exists, so this one is made and thrown
    // away. An explicit preference skips the test and keeps multisampling even on a software
    // renderer.
    if (gl_ && attempt == 0 && msaaPref == 0 && IsSoftwareRenderer()) {
      SDL_GL_DeleteContext(gl_);
      gl_ = nullptr;
      softwareWithout = true;
    }
    if (!gl_) {
      // The window goes too, since its pixel format was fixed when it was created and the next
      // attempt needs another.
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
  }
  if (!window_) {
    if (error) *error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close(AppOptions{});
    return false;
  }
  // epoxy reports the version as major * 10 + minor, so 33 is OpenGL 3.3.
  if (!gl_ || epoxy_gl_version() < 33) {
    if (error) *error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    Close(AppOptions{});
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  SDL_GL_SetSwapInterval(0);  // the limiter paces frames, not the display

  renderer_ = std::make_unique<Renderer>();
  std::string why;
  if (!renderer_->Init(&why)) {
    if (error) *error = "the renderer cannot start: " + why;
    // Dropped before Close, which would otherwise remove a service that was never added.
    renderer_.reset();
    Close(AppOptions{});
    return false;
  }
  // The engine gets a plain pointer while renderer_ keeps ownership, so Close removes the service
  // before destroying it.
  Engine::AddService(renderer_.get());
  if (renderer_->samples() > 1)
    Log::Info("window: " + std::to_string(renderer_->samples()) + "x multisampling");
  else if (softwareWithout)
    Log::Info("window: software renderer; drawing without multisampling (preference \"MSAA\" 4 turns it on)");
  else if (samples > 1)
    Log::Info("window: the display offers no multisampling; drawing without");

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names stop ImGui from writing its settings and log files into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  UiPainter::LoadFonts();
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // Set after both backends have started, so Close shuts down the whole set or none of it.
  imgui_ = true;

  SyncScreen();
  Screen::Driver::SetFullScreenFlag(false);
  // The scene is drawn at the requested resolution and scaled to the window; whether the window
  // fills the display stays the player's choice (F11).
  Screen::Driver::SetResolutionHandler([this](int w, int h, bool) {
    // The requested full-screen value is ignored and the flag is read back from the real window,
    // so the two cannot disagree.
    Screen::Driver::SetFullScreenFlag((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
    UI::SetScreenSize(Vec2(static_cast<float>(w), static_cast<float>(h)));
  });

  InstallOpenAlDevice();

  keys_.Build();
  input_ = Engine::services().input();
  if (input_) input_->AddBackend(this);
  // Opens the first controller already plugged in and leaves the others alone. One connected later
  // arrives as a device event instead.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (!pad_.pad && SDL_IsGameController(i)) {
      pad_.pad = SDL_GameControllerOpen(i);
      pad_.id = pad_.pad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_.pad)) : -1;
    }
  Console::Register("overlay", "overlay: show or hide the frame timing overlay (F3)", [](const Console::Args&) {
    // Looks up the developer keys when the command runs; without them it does nothing and still
    // succeeds.
    if (DevKeys* dev = DevKeys::current()) dev->SetOverlayShown(!dev->overlayShown());
    return true;
  });
  Console::Register("resolution", "resolution W H: draw the scene at W x H pixels, scaled to the window",
                    [](const Console::Args& a) {
                      int w = 0, h = 0;
                      // Beyond what any GPU draws: refused before a framebuffer is asked for.
                      constexpr int kMax = 16384;
                      if (a.size() != 2 || !Console::ParseInt(a[0], w, 1, kMax) ||
                          !Console::ParseInt(a[1], h, 1, kMax)) {
                        Console::Error("resolution: expected two sizes from 1 to 16384");
                        return false;
                      }
                      Screen::SetResolution(w, h, Screen::fullScreen());
                      return true;
                    });
  Engine::SetPhaseHook(&OnPhase);
  // Taken last, so the start-up time counts neither in the first frame nor in the average that
  // Close logs.
  runStart_ = lastStart_ = Clock::now();
  return true;
}

void SdlWindow::SyncScreen() {
  int w = 0, h = 0;
  // The drawable size is in real pixels and can exceed the window size on a high-density display.
  // The UI then takes the size that Screen reports, so both work with the same numbers.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  Screen::Driver::SetSize(w, h);
  UI::SetScreenSize(Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
}

// Window pixels (origin top-left) to the game's screen pixels (origin bottom-left).
Vec2 SdlWindow::ToScreen(float x, float y) const {
  // Mouse events use window units, hence the window size here and not the drawable size. In a 1280
  // x 720 window over a 1920 x 1080 screen, (640, 180) becomes (960, 810).
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return Vec2(x * static_cast<float>(Screen::width()) / static_cast<float>(std::max(w, 1)),
              (static_cast<float>(h) - y) * static_cast<float>(Screen::height()) / static_cast<float>(std::max(h, 1)));
}
Vec2 SdlWindow::ToScreenDelta(float dx, float dy) const {
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  // A movement is only scaled and has its y turned over; it needs no origin shift.
  return Vec2(dx * static_cast<float>(Screen::width()) / static_cast<float>(std::max(w, 1)),
              -dy * static_cast<float>(Screen::height()) / static_cast<float>(std::max(h, 1)));
}

void SdlWindow::ApplyCursor() {
  // The console needs a free pointer; the game's choice comes back when it closes.
  const bool locked = lock_ == CursorLockMode::Locked && !console_;
  // Relative mode hides the pointer and reports movement without end, where a free pointer would
  // stop at the screen's edge.
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowGrab(window_, lock_ == CursorLockMode::Confined && !console_ ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(cursorVisible_ || console_ ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::OnCursorChanged(CursorLockMode lock, bool visible) {
  lock_ = lock;
  cursorVisible_ = visible;
  // The choice is stored even without a window, since SDL has nothing to apply it to then.
  if (window_) ApplyCursor();
}

// Follows the developer keys, which forget the held keys when the console opens.
void SdlWindow::SetConsoleOpen(bool open) {
  console_ = open;
  focusConsole_ = open;
  // Cleared on closing as well as opening, so a half-typed line does not come back.
  consoleLine_[0] = '\0';
  ApplyCursor();
}

void SdlWindow::Poll(InputEvents& events) {
  for (std::size_t i = 0; i < pendingLines_.size(); ++i) {
    // The recorder gets each line before it runs, so the recording keeps the order of execution.
    InputRecorder::ConsoleLine(pendingLines_[i]);
    Console::Execute(pendingLines_[i]);
  }
  pendingLines_.clear();
  // The queued lines above run with or without a pad; an open console only stops the look stick.
  if (!pad_.pad || console_) return;
  const float dt = Time::unscaledDeltaTime();
  // Scaled by unscaled time, so slow motion does not slow the look: a full push for 1/60 s moves
  // 15 pixels. The y sign changes because the stick counts down as positive.
  if (pad_.look != Vec2(0))
    events.MouseMotion(mouse_, Vec2(pad_.look.x, -pad_.look.y) * (Gamepad::kLookPixelsPerSecond * dt));
}

void SdlWindow::HandleInputEvent(const SDL_Event& e, Input& in) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The system repeats a held key; the game should see one press and one release.
      if (e.key.repeat) return;
      // Scancodes name physical keys, so the controls keep their places on any keyboard layout.
      const int code = keys_.codes[e.key.keysym.scancode];
      if (code >= 0) in.Key(code, e.type == SDL_KEYDOWN);
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as fingers
      // While the mouse is locked the event's position means nothing, so the old one stays and
      // only the delta below carries the movement.
      if (!SDL_GetRelativeMouseMode()) mouse_ = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      in.MouseMotion(mouse_, ToScreenDelta(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      // Swaps middle and right into the game's order of 0 left, 1 right, 2 middle. Index 0 is
      // unused, and buttons past 5 are dropped.
      static const int kButtons[] = {-1, 0, 2, 1, 3, 4};  // SDL: 1 left, 2 middle, 3 right, 4, 5
      const int b = e.button.button < 6 ? kButtons[e.button.button] : -1;
      if (b >= 0) in.MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return;
    }
    case SDL_MOUSEWHEEL: {
      // Undoes the system's reversed scrolling, so the wheel has the same sign on every desktop.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      in.Wheel(Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions run from 0 to 1 from the top left: (0.25, 0.25) on a 1920 x 1080 screen
      // becomes (480, 810).
      const Vec2 p(e.tfinger.x * static_cast<float>(Screen::width()), (1 - e.tfinger.y) * static_cast<float>(Screen::height()));
      const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      // SDL's finger ids are 64 bits wide; the mask keeps the low 31, so the result is a
      // non-negative int.
      in.TouchEvent(static_cast<int>(e.tfinger.fingerId & 0x7FFFFFFF), p, phase);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad_.pad) {
        // Here `which` is a device index, while in the removal and input events it is an instance
        // id. That is why the id is looked up and stored.
        pad_.pad = SDL_GameControllerOpen(e.cdevice.which);
        pad_.id = pad_.pad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_.pad)) : -1;
      }
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_.pad && e.cdevice.which == pad_.id) {
        SDL_GameControllerClose(pad_.pad);
        // Also zeroes the look stick, which would otherwise go on turning the view after the pad
        // is gone.
        pad_ = Gamepad{};
        in.Axis("Horizontal", 0);
        in.Axis("Vertical", 0);
        // Nothing stays held from a pad that is gone.
        for (const char* a : {"pad a", "pad b", "pad x", "pad y", "pad left shoulder", "pad right shoulder",
                              "pad left stick", "pad right stick", "pad left trigger", "pad right trigger"})
          in.Axis(a, 0);
      }
      return;
    case SDL_CONTROLLERAXISMOTION: {
      // Only the opened pad plays; events from any other are dropped.
      if (e.caxis.which != pad_.id) return;
      const float v = Gamepad::Axis(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: in.Axis("Horizontal", v); break;
        // SDL counts a stick pushed up as negative, while the game's vertical axis is positive
        // upwards.
        case SDL_CONTROLLER_AXIS_LEFTY: in.Axis("Vertical", -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: pad_.look.x = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: pad_.look.y = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: {
          const bool right = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
          bool& held = right ? pad_.fire : pad_.aim;
          // A trigger acts as a switch at half its travel. Comparing with the held state sends one
          // event per crossing instead of one for each small movement.
          const bool now = static_cast<float>(e.caxis.value) / 32767.0f > 0.5f;
          if (now != held) in.Axis(right ? "pad right trigger" : "pad left trigger", now ? 1.0f : 0.0f);
          held = now;
          break;
        }
        default: break;
      }
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.which != pad_.id) return;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
        in.KeyByName("escape", down);
        return;
      }
      if (const char* axis = Gamepad::ButtonAxis(e.cbutton.button)) in.Axis(axis, down ? 1.0f : 0.0f);
      return;
    }
    default: return;
  }
}

bool SdlWindow::IsLastFrame() const {
  // Called after frames_ has counted the current frame, so a limit of 10 makes the tenth frame the
  // last.
  if (closing_ || Engine::quitRequested()) return true;
  if (options_.frames && frames_ >= *options_.frames) return true;
  // The small margin keeps rounding in the summed frame times from adding one more frame.
  if (options_.seconds && Time::unscaledTime() >= *options_.seconds - 1e-6) return true;
  return false;
}

void SdlWindow::HandleEvent(const SDL_Event& e) {
  // F3 and the console key reach the game's input even while the console types, where the
  // developer keys read them (as they read a script's); the console key types nothing.
  const bool keyEvent = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
  const bool devKey = keyEvent && (e.key.keysym.scancode == SDL_SCANCODE_GRAVE || e.key.keysym.scancode == SDL_SCANCODE_F3);
  // The typed character arrives as a text event separate from its key event, so both have to be
  // held back from ImGui.
  if (!(e.type == SDL_TEXTINPUT && e.text.text[0] == '`') && !devKey) ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    // Only marks the end; the current frame still runs and is drawn before RunFrame returns false.
    case SDL_QUIT: closing_ = true; break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // The desktop kind of full screen keeps the display's resolution and stretches the window
        // over it.
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        Screen::Driver::SetFullScreenFlag(!full);
      }
      break;
    case SDL_WINDOWEVENT:
      // Sent for resizes by the player and by the program alike, so F11 is covered too.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncScreen();
      // A key let go in another window sends no release here and would stay held.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input_) input_->Clear();
      // Leaving the game pauses it (sound included); the engine ignores a repeated state.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        Engine::SendAppPause(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        Engine::SendAppPause(false);
      break;
    default: break;
  }
  // While the console is open the keyboard types into it; the game keeps the rest.
  const bool keyboard = (keyEvent && !devKey) || e.type == SDL_TEXTINPUT;
  if (input_ && !(console_ && keyboard)) HandleInputEvent(e, *input_);
}

void SdlWindow::DrawOverlay() {
  const DevKeys* dev = DevKeys::current();
  // The developer keys own the shown state; both F3 and the "overlay" command go through them.
  if (!dev || !dev->overlayShown()) return;
  // Top centre, between the HUD's corner labels and above its banner, so it hides none of them.
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, 8), ImGuiCond_Always, ImVec2(0.5f, 0));
  ImGui::SetNextWindowBgAlpha(0.55f);
  ImGui::Begin("Frame timing", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  // The renderer has already drawn by this point, so the counts belong to this frame. The times
  // were smoothed at the end of the previous one.
  const RenderStats& st = renderer_->stats();
  ImGui::Text("%.0f fps", smooth_.fps);
  ImGui::Text("frame       %6.2f ms", smooth_.frame);
  ImGui::Text("physics     %6.2f ms", smooth_.physics);
  ImGui::Text("navigation  %6.2f ms", smooth_.navigation);
  ImGui::Text("render      %6.2f ms", smooth_.render);
  ImGui::Text("%d draws, %d meshes, %d triangles", st.drawCalls, st.instances, st.triangles);
  ImGui::Text("%d particles, %d decals", st.particles, st.decals);
  ImGui::Text("%d x %d, %dx MSAA", Screen::width(), Screen::height(), st.samples);
  ImGui::End();
}

void SdlWindow::DrawConsole() {
  if (!console_) return;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.4f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("Console", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  const float inputHeight = ImGui::GetFrameHeightWithSpacing();
  // A negative height leaves that much room at the bottom, here for the input line.
  ImGui::BeginChild("history", ImVec2(0, -inputHeight), false);
  const auto& history = Console::history();
  for (const std::string& line : history) ImGui::TextUnformatted(line.c_str());
  // Scrolls only when the history has changed length, so the player can read back undisturbed.
  if (history.size() != consoleSeen_) {
    ImGui::SetScrollHereY(1.0f);
    consoleSeen_ = history.size();
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(-1);
  if (focusConsole_) {
    // Applies to the next widget, so it has to come directly before the input field.
    ImGui::SetKeyboardFocusHere();
    focusConsole_ = false;
  }
  if (ImGui::InputText("##line", consoleLine_, sizeof consoleLine_, ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (consoleLine_[0]) pendingLines_.emplace_back(consoleLine_);
    consoleLine_[0] = '\0';
    // Enter takes the focus away from the field; asking again lets the player type the next line
    // at once.
    focusConsole_ = true;
  }
  ImGui::End();
}

// One frame in fixed order: events, engine, scene, UI with overlay and console, capture, swap,
// then the wait. Input is thus used in the frame it arrives in, and the drawing shows the state
// the engine has just produced.
bool SdlWindow::RunFrame() {
  const Clock::time_point start = Clock::now();
  const int target = Time::targetFrameRate();
  float dt = static_cast<float>(Ms(start - lastStart_) / 1000.0);
  // The first frame has no predecessor to measure from, so it takes the nominal length: 1/60 s
  // without a target rate. This also keeps the engine from getting a step of zero.
  if (frames_ == 0 || dt <= 0) dt = 1.0f / static_cast<float>(target > 0 ? target : 60);
  lastStart_ = start;

  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);

  g_phases.ms[0] = g_phases.ms[1] = 0;
  Engine::Frame(dt);
  ++frames_;
  // Read after the engine's frame, where the developer keys handle their input, so the console
  // opens in the same frame.
  if (const DevKeys* dev = DevKeys::current(); dev && dev->consoleOpen() != console_) SetConsoleOpen(dev->consoleOpen());

  const Clock::time_point drawStart = Clock::now();
  int w = 0, h = 0;
  // Asked again each frame because an event handled above may have resized the window.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  renderer_->Render(w, h);

  // Both backends prepare their part before ImGui::NewFrame, and everything up to ImGui::Render
  // has to lie inside that frame, the game's UI included.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  Scene* scene = SceneManager::current() ? SceneManager::current() : Scene::Current();
  if (UI* ui = scene ? detail::SceneAccess::Find<UI>(*scene) : nullptr)
    ui_.Draw(ui->drawList(), UI::screenSize(), Vec2(static_cast<float>(w), static_cast<float>(h)));
  DrawOverlay();
  DrawConsole();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  const bool last = IsLastFrame();
  if (last && !options_.screenshotFile.empty()) {
    shotW_ = w;
    shotH_ = h;
    // Read before the swap, because the back buffer's contents are undefined after it. A failed
    // read leaves shot_ empty, which Close reports.
    if (!Renderer::ReadPixels(w, h, shot_)) shot_.clear();
  }
  SDL_GL_SwapWindow(window_);
  // Covers the scene, the UI, any screenshot and the swap, but not the limiter's wait.
  const double renderMs = Ms(Clock::now() - drawStart);
  renderTotal_ += renderMs;

  smooth_.Add(smooth_.physics, g_phases.ms[0]);
  smooth_.Add(smooth_.navigation, g_phases.ms[1]);
  smooth_.Add(smooth_.render, renderMs);
  // The first frame's time was made up above, so it stays out of the average.
  if (frames_ > 1) {
    smooth_.Add(smooth_.frame, static_cast<double>(dt) * 1000.0);
    // Derived from the smoothed time, so the two readings agree: 20 ms shows as 50 fps.
    smooth_.fps = smooth_.frame > 0 ? 1000.0 / smooth_.frame : 0;
  }

  if (target > 0 && !last) {
    // Counted from the frame's start, so work is part of the budget: at 50 fps, 12 ms of work
    // leaves 8 ms of sleep. A frame that is already late does not wait, and its delay is not made
    // up later.
    const auto next = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    std::this_thread::sleep_until(next);
  }
  return !closing_;
}

// Takes down a complete or half-built window, testing for each part. The engine's hooks into this
// object go first, then the users of the GL context, then the context, the window and SDL.
void SdlWindow::Close(const AppOptions& options) {
  if (frames_ > 0) {
    const double seconds = Ms(Clock::now() - runStart_) / 1000.0;
    char line[160];
    std::snprintf(line, sizeof line, "window: %lld frames in %.2f s, %.1f fps, render %.2f ms a frame", frames_,
                  seconds, seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0,
                  renderTotal_ / static_cast<double>(frames_));
    Log::Info(line);
  }
  if (!options.screenshotFile.empty()) {
    if (shot_.empty())
      Log::Error("No frame was drawn for the screenshot " + options.screenshotFile);
    else if (!WritePng(options.screenshotFile, shotW_, shotH_, shot_))
      Log::Error("Failed to write the screenshot " + options.screenshotFile);
    else
      Log::Info("Screenshot written to " + options.screenshotFile);
  }
  // The hook, commands, handler and backend all lead back into the window's code, so they are
  // detached before anything they use is destroyed.
  Engine::SetPhaseHook(nullptr);
  Console::Unregister("overlay");
  Console::Unregister("resolution");
  Screen::Driver::SetResolutionHandler(nullptr);
  if (input_) input_->RemoveBackend(this);
  input_ = nullptr;
  if (pad_.pad) SDL_GameControllerClose(pad_.pad);
  pad_ = Gamepad{};
  Audio& audio = Engine::services().audio();
  // Only the device this window installed is taken away; any other stays in place.
  if (std::string(audio.device().name()) == "openal") audio.SetDevice(nullptr);
  // The textures have to be deleted while the context still exists.
  if (gl_) ui_.Shutdown();
  if (imgui_) {
    // The backends let go of their GL and SDL resources first, since both need the ImGui context
    // that is destroyed last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
  }
  if (renderer_) {
    // Taken out of the engine before it is destroyed, so no lookup can return a dead renderer.
    Engine::RemoveService(renderer_.get());
    renderer_->Shutdown();
    renderer_.reset();
  }
  if (gl_) SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlInit_) SDL_Quit();
  // With the flags and pointers cleared, a repeated Close finds nothing left to release.
  sdlInit_ = false;
}

// Constructed before main, so its members must not touch SDL or GL until Open.
SdlWindow g_window;
// Installs the window before main runs (this file is linked into the game binary only).
const bool g_installed = [] {
  // Objects in one file are initialised in the order they are written, so g_window is complete
  // when its address is handed over. Keep it above this line.
  SetWindowHost(&g_window);
  return true;
}();

}  // namespace
}  // namespace gh
