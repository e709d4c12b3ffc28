#pragma once
// The renderer: one owner of every GPU object, drawing the current scene when the window exists.
// The window creates the GL context, calls Init once, then Render after each Engine::Frame.
// Without a window it is never created, and the render components only keep their state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace gh {

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int particles = 0;
  int instances = 0;  // meshes drawn, some of them many to a draw call
  int decals = 0;
  int samples = 1;    // multisampling of the window's picture (1: none)
};

class Renderer : public EngineService {
 public:
  Renderer();
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The window's renderer is Engine::services().renderer() (nullptr headless).

  // With a GL 3.3 core context current: shaders, the shadow map, and the generated surface,
  // cloud and decal textures (drawn here, so a headless run never makes them).
  bool Init(std::string* error);
  // Frees the GPU objects; the context must still be current.
  void Shutdown();

  // Draws the current scene at Screen's resolution and shows it in the window's
  // framebuffer of windowWidth x windowHeight pixels (scaled when they differ).
  void Render(int windowWidth, int windowHeight);
  const RenderStats& stats() const { return stats_; }
  // Samples a pixel of the window's framebuffer has (1 when multisampling was refused).
  int samples() const;

  // The window's framebuffer as drawn so far this frame (RGBA, top row first).
  static bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

  void OnSceneUnloading(Scene& scene) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

// Writes RGBA pixels (top row first) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gh
