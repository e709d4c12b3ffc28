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

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Console.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"

namespace gh {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the fraction: 2500 microseconds give 2.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Physics and navigation times of the current frame, from the frame loop's phase hook.
struct PhaseClock {
  // Indexed by the integer value of the phase. RunFrame reads slot 0 as physics and slot 1 as
  // navigation, so a further phase would need a larger array.
  Clock::time_point began[2];
  double ms[2] = {0, 0};
};
// Shared because OnPhase is a free function without a window to write to. RunFrame zeroes the
// times before Engine::Frame and reads them after it.
PhaseClock g_phases;

void OnPhase(FramePhase phase, bool begin) {
  const int i = static_cast<int>(phase);
  if (begin) {
    g_phases.began[i] = Clock::now();
  } else {
    // Adds up, so a phase that runs twice in a frame, for 2 ms and 3 ms, counts as 5 ms.
    g_phases.ms[i] += Ms(Clock::now() - g_phases.began[i]);
  }
}

// Smoothed for reading on screen.
struct Timings {
  double frame = 0, physics = 0, navigation = 0, render = 0, fps = 0;
  // Moves v a tenth of the way to the sample: from 16 ms, a sample of 26 ms gives 17. A v of 0
  // means no sample yet and takes the first one whole, so the display does not climb slowly from
  // zero.
  void Add(double& v, double sample) { v = v == 0 ? sample : v + (sample - v) * 0.1; }
};

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Owns the SDL window, its GL context and the renderer. Close also cleans up after an Open that
// failed halfway, so a null pointer or a false flag must mean that the part was not created.
class SdlWindow final : public WindowHost {
 public:
  bool Open(const AppOptions& options, std::string* error) override;
  bool RunFrame() override;
  void Close(const AppOptions& options) override;

 private:
  bool IsLastFrame() const;
  void HandleEvent(const SDL_Event& e);
  void DrawOverlay();
  void DrawConsole();

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  // True once the ImGui context and both backends exist, so that Close shuts them down only then.
  bool imgui_ = false;
  // Set by SDL_QUIT; the frame under way is still run and drawn before RunFrame returns false.
  bool closing_ = false;
  // Flipped by SDL key events, as console_ is; DevKeys keeps its own pair of flags.
  bool overlay_ = false;
  bool console_ = false;
  // A one-time request: DrawConsole moves the keyboard focus to the text box and clears it.
  bool focusConsole_ = false;
  // Room for 255 characters and the terminator, the same length as DevKeys::kMaxLine.
  char consoleLine_[256] = {};
  std::size_t consoleSeen_ = 0;

  AppOptions options_;
  long long frames_ = 0;
  Clock::time_point lastStart_{};
  Clock::time_point runStart_{};
  Timings smooth_;
  // Unsmoothed sum over the whole run, for the average that Close logs.
  double renderTotal_ = 0;
  // Pixels of the last frame, kept for Close to write; empty means that none were read.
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
    if (path.find("_dri") != std::string::npos) path = "/usr/lib/x86_64-linux-gnu/dri/" + path;
    // RTLD_NODELETE keeps the library mapped through a later dlclose. One that cannot be found
    // gives null, and the loop goes on.
    dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE);
  }
#endif
}

// Each step needs the ones before it: SDL, the GL attributes, the window, the context, the
// renderer, then ImGui. Failures from the context on go through Close with default options, which
// frees what exists and, with no frame drawn and no screenshot named, logs nothing.
bool SdlWindow::Open(const AppOptions& options, std::string* error) {
  options_ = options;
  PinGlDriver();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  // These attributes shape windows and contexts created later, so they come before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  window_ = SDL_CreateWindow("Gatehold", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Screen::width(),
                             Screen::height(), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window_) {
    if (error) *error = std::string("cannot open a window (") + SDL_GetError() + ")";
    SDL_Quit();
    return false;
  }
  gl_ = SDL_GL_CreateContext(window_);
  // epoxy_gl_version gives ten times the major version plus the minor one, so 33 means 3.3. It
  // needs a current context, which SDL_GL_CreateContext leaves behind; the null test first skips
  // it when there is none.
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
    // Emptied before Close, which would otherwise remove and shut down a renderer that was not
    // registered and did not start.
    renderer_.reset();
    Close(AppOptions{});
    return false;
  }
  Engine::AddService(renderer_.get());

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null name stops ImGui from saving its window layout in the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Opened first as a test, because ImGui can assert on a font file it cannot load; without the
  // file its built-in font is used.
  if (FILE* f = std::fopen(kFontPath, "rb")) {
    std::fclose(f);
    io.Fonts->AddFontFromFileTTF(kFontPath, 17.0f);
  } else {
    io.Fonts->AddFontDefault();
  }
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  imgui_ = true;

  int w = 0, h = 0;
  // Asks for pixels rather than window units, which differ on high-density displays.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  Screen::Driver::SetSize(w, h);
  Screen::Driver::SetFullScreenFlag(false);
  // The scene is drawn at the requested resolution and scaled to the window; whether the window
  // fills the display stays the player's choice (F11).
  Screen::Driver::SetResolutionHandler([this](int, int, bool) {
    Screen::Driver::SetFullScreenFlag((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
  });
  Engine::SetPhaseHook(&OnPhase);
  // Taken last, so the set-up above does not count in the average that Close logs.
  runStart_ = lastStart_ = Clock::now();
  return true;
}

// Repeats the stop test of RunApp's loop, and the two must agree, or the screenshot would miss the
// last frame. It is asked after frames_ went up, so --frames 3 is met in the third frame. The 1e-6
// accepts a sum of frame times that rounding leaves just below the limit.
bool SdlWindow::IsLastFrame() const {
  if (closing_ || Engine::quitRequested()) return true;
  if (options_.frames && frames_ >= *options_.frames) return true;
  if (options_.seconds && Time::unscaledTime() >= *options_.seconds - 1e-6) return true;
  return false;
}

void SdlWindow::HandleEvent(const SDL_Event& e) {
  // The key that opens the console must not also type into it.
  const bool consoleKey = e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_GRAVE;
  // One press of backquote sends a key event and a separate text event; the text event is the one
  // kept from ImGui.
  if (!(e.type == SDL_TEXTINPUT && e.text.text[0] == '`')) ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT: closing_ = true; break;
    case SDL_KEYDOWN:
      // A held key sends further key-down events, which would flip the toggles again and again.
      if (e.key.repeat) break;
      if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
        // The desktop flag includes the bit of plain fullscreen, so the test for non-zero is true
        // for both kinds.
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        Screen::Driver::SetFullScreenFlag(!full);
      } else if (e.key.keysym.scancode == SDL_SCANCODE_F3) {
        overlay_ = !overlay_;
      } else if (consoleKey) {
        console_ = !console_;
        focusConsole_ = console_;
      }
      break;
    case SDL_WINDOWEVENT:
      // Also follows size changes made by the program, such as the one from F11.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        Screen::Driver::SetSize(w, h);
      }
      break;
    default: break;
  }
}

void SdlWindow::DrawOverlay() {
  if (!overlay_) return;
  ImGui::SetNextWindowPos(ImVec2(8, 8));
  ImGui::SetNextWindowBgAlpha(0.55f);
  // With decoration, input and focus off, the overlay takes no click or key from what lies beneath
  // it.
  ImGui::Begin("Frame timing", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  const RenderStats& st = renderer_->stats();
  // The timings are those up to the previous frame, since RunFrame adds its samples after drawing;
  // the draw counts below come from the frame just rendered.
  ImGui::Text("%.0f fps", smooth_.fps);
  ImGui::Text("frame       %6.2f ms", smooth_.frame);
  ImGui::Text("physics     %6.2f ms", smooth_.physics);
  ImGui::Text("navigation  %6.2f ms", smooth_.navigation);
  ImGui::Text("render      %6.2f ms", smooth_.render);
  ImGui::Text("%d draws, %d triangles, %d particles", st.drawCalls, st.triangles, st.particles);
  ImGui::Text("%d x %d", Screen::width(), Screen::height());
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
  // Unformatted, so a percent sign in a line is shown as it is.
  for (const std::string& line : history) ImGui::TextUnformatted(line.c_str());
  // Scrolls to the end only when the count differs from the last draw, so a player who has
  // scrolled up is otherwise left there.
  if (history.size() != consoleSeen_) {
    ImGui::SetScrollHereY(1.0f);
    consoleSeen_ = history.size();
  }
  ImGui::EndChild();
  ImGui::SetNextItemWidth(-1);
  if (focusConsole_) {
    ImGui::SetKeyboardFocusHere();
    focusConsole_ = false;
  }
  if (ImGui::InputText("##line", consoleLine_, sizeof consoleLine_, ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (consoleLine_[0]) Console::Execute(consoleLine_);
    consoleLine_[0] = '\0';
    // Enter takes the focus from the text box; asking for it again lets the next line be typed at
    // once.
    focusConsole_ = true;
  }
  ImGui::End();
}

// Runs in a fixed order: events, the game step, the scene, ImGui on top, the screenshot, the swap,
// the statistics and last the wait.
bool SdlWindow::RunFrame() {
  const Clock::time_point start = Clock::now();
  const int target = Time::targetFrameRate();
  float dt = static_cast<float>(Ms(start - lastStart_) / 1000.0);
  // Scene loading lies between Open and the first frame, so that frame gets a nominal step instead
  // of the measured time: 1/60 s when there is no target rate. The same step replaces a dt of
  // zero.
  if (frames_ == 0 || dt <= 0) dt = 1.0f / static_cast<float>(target > 0 ? target : 60);
  lastStart_ = start;

  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);

  g_phases.ms[0] = g_phases.ms[1] = 0;
  Engine::Frame(dt);
  ++frames_;

  const Clock::time_point drawStart = Clock::now();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  renderer_->Render(w, h);

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  DrawOverlay();
  DrawConsole();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // Asked after Engine::Frame, so a quit requested during this frame counts.
  const bool last = IsLastFrame();
  if (last && !options_.screenshotFile.empty()) {
    shotW_ = w;
    shotH_ = h;
    // Read before the swap, after which the back buffer's contents are undefined. ImGui is already
    // drawn, so an open overlay or console is in the picture.
    if (!Renderer::ReadPixels(w, h, shot_)) shot_.clear();
  }
  SDL_GL_SwapWindow(window_);
  // Covers the scene, ImGui, a screenshot read and the swap, but not the wait.
  const double renderMs = Ms(Clock::now() - drawStart);
  renderTotal_ += renderMs;

  smooth_.Add(smooth_.physics, g_phases.ms[0]);
  smooth_.Add(smooth_.navigation, g_phases.ms[1]);
  smooth_.Add(smooth_.render, renderMs);
  // The first frame's dt is nominal, so it stays out of the frame average.
  if (frames_ > 1) {
    smooth_.Add(smooth_.frame, static_cast<double>(dt) * 1000.0);
    smooth_.fps = smooth_.frame > 0 ? 1000.0 / smooth_.frame : 0;
  }

  if (target > 0 && !last) {
    // Counted from the start of the frame, so work is part of the period: at 50 fps a frame that
    // took 12 ms sleeps for 8. When the time has already passed, sleep_until returns at once.
    const auto next = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    std::this_thread::sleep_until(next);
  }
  return !closing_;
}

void SdlWindow::Close(const AppOptions& options) {
  // Also guards the division by frames_ below.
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
  Engine::SetPhaseHook(nullptr);
  // The handler captured this window, so it goes before the window is destroyed.
  Screen::Driver::SetResolutionHandler(nullptr);
  // ImGui's backend and the renderer release GL objects, so both go while the context still
  // exists.
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
  }
  if (renderer_) {
    // The engine was given a plain pointer, so the service is removed before the renderer is
    // freed.
    Engine::RemoveService(renderer_.get());
    renderer_->Shutdown();
    renderer_.reset();
  }
  if (gl_) SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

// Defined above g_installed because objects in one file are initialised in order: the window is
// constructed before its address is handed out.
SdlWindow g_window;
// Installs the window before main runs (this file is linked into the game binary only).
const bool g_installed = [] {
  // Only stores a pointer whose own start value is a constant null, so the start-up order between
  // files cannot undo it.
  SetWindowHost(&g_window);
  return true;
}();

}  // namespace
}  // namespace gh
