#pragma once
// The frame loop and the services that outlive scenes (input, audio device, renderer).
#include <cstdint>
#include <vector>

namespace gh {

class Scene;
class Audio;
class Input;
class Renderer;
class EngineService;

// The services that outlive scenes, one entry each: the one way to reach them. Each entry is
// defined in its own module (platform/audio, input, render), which the caller links.
class EngineServices {
 public:
  // The sound service: made on first use with the null device.
  Audio& audio() const;
  // The input service the owner (App, a test) made; nullptr before one exists.
  Input* input() const;
  // The renderer; nullptr headless.
  Renderer* renderer() const;
  // Every registered service, in the order they run.
  const std::vector<EngineService*>& all() const;
};

// A service that lives across scenes. Called at its places in every frame.
class EngineService {
 public:
  // A service that goes away leaves the engine's list with it.
  virtual ~EngineService();
  virtual void OnBeginFrame() {}           // first in the frame: input
  virtual void OnEndFrame() {}             // last in the frame: sound and drawing
  virtual void OnSceneUnloading(Scene&) {}  // before a scene's objects are destroyed
  virtual void OnSceneLoaded(Scene&) {}     // after a new scene is built and awake
  virtual void OnAppPause(bool /*paused*/) {}  // the player left the game (true) or came back
  virtual void OnAfterAppPause(bool /*paused*/) {}  // the same, once the scene has heard of it too
  virtual void OnAppQuit() {}               // last in Shutdown, after the scene is unloaded
};

// Parts of the frame the window times for its overlay (game logic never reads a clock).
enum class FramePhase : uint8_t { Physics, Navigation };
using FramePhaseHook = void (*)(FramePhase phase, bool begin);

class Engine {
 public:
  // Runs one frame of the current scene; dt is the real frame time.
  static void Frame(float unscaledDt);

  static void AddService(EngineService* s);
  static void RemoveService(EngineService* s);
  static const EngineServices& services();

  static void RequestQuit();
  static bool quitRequested();
  // Sends OnAppQuit to the scene's components, unloads the scene, then tells the services.
  static void Shutdown();
  // The player left the game (focus lost, minimised; `app_pause on` headless) or came back.
  // Tells the engine services, then the scene's components, then the services' OnAfterAppPause;
  // a repeat of the same state is ignored.
  static void SendAppPause(bool paused);
  static bool appPaused();

  // Called at the start and end of each timed phase; nullptr stops. One branch when unset.
  static void SetPhaseHook(FramePhaseHook hook);

  // Tests: forget the scene, time, services and the quit request.
  static void Reset();
};

}  // namespace gh
