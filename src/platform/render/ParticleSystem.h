#pragma once
// Simple particle systems drawn as camera-facing quads: bursts (Emit, or a burst at Play) and a
// steady rate while playing. Particles move on closed-form paths from their birth, so nothing is
// simulated per frame: headless a system only keeps counts and flags, and the window works out
// each particle's place when it draws. Particles use their own random source, so drawing them
// never changes the game's seeded random sequence. Storage is sized when the system is set up,
// never while it plays.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/render/RenderWorld.h"

namespace gh {

// The platform's generic looks; game folders name their own with ParticlePresets::Add.
enum class ParticlePreset { Sparks, Smoke, Fire, Debris, Explosion };
enum class ParticleShape { Sphere, Hemisphere, Cone };  // the cone opens along the object's forward

// What a system emits and how its particles move; presets fill all of it.
struct ParticleSettings {
  // Emission.
  float duration = 1.0f;     // seconds of one cycle [Limit: > 0]
  bool loop = false;         // a looping system plays until Stop
  bool playOnEnable = true;  // pooled effects start when their object is activated
  float rateOverTime = 0;    // particles per second while playing
  int burstCount = 0;        // particles emitted at Play
  int maxParticles = 64;     // [Limit: 1..4096]; storage is sized by Apply and at construction
  ParticleShape shape = ParticleShape::Sphere;
  float shapeRadius = 0.05f;
  float shapeAngle = 25.0f;  // cone half-angle, degrees

  // Each particle.
  float lifetimeMin = 0.5f, lifetimeMax = 1.0f;
  float speedMin = 1.0f, speedMax = 3.0f;
  float sizeMin = 0.1f, sizeMax = 0.2f;
  float endSize = 1.0f;   // size at death, times the start size
  Color colorA = Colors::White, colorB = Colors::White;  // each particle takes a mix
  Color endColor{1, 1, 1, 0};  // colour at death, times the start colour
  float gravity = 0;      // times 9.81 m/s² downward; negative rises
  float drag = 0;         // speed loss per second, as a rate [Limit: >= 0]
  bool additive = false;  // glows (sparks, fire) rather than covers (smoke, blood)
  bool stretch = false;   // drawn stretched along the motion (sparks)
  bool useUnscaledTime = false;
};

// Settings of a preset, to adjust before applying.
ParticleSettings PresetSettings(ParticlePreset preset);

// Presets registered by game folders (blood, for one), by name.
class ParticlePresets {
 public:
  // False (and one warning) for a taken name or settings outside their limits.
  static bool Add(std::string name, const ParticleSettings& settings);
  // nullptr (and a warning) for an unknown name.
  static const ParticleSettings* Get(std::string_view name);
};

class ParticleSystem : public Component, public ParticleSettings {
 public:
  ParticleSystem();
  explicit ParticleSystem(ParticlePreset preset);

  void ApplyPreset(ParticlePreset preset) { Apply(PresetSettings(preset)); }
  // A registered preset; false (settings unchanged) for an unknown name.
  bool ApplyPreset(std::string_view name);
  void Apply(const ParticleSettings& settings);

  void Play();
  // Stops emitting; particles in flight live out their lifetime unless `clear`.
  void Stop(bool clear = false);
  void Emit(int count);
  void Clear();
  // Between Play and Stop, and for a system without `loop`, for `duration` after Play.
  bool isPlaying() const;
  // Particles alive now (emits what a playing system owes first).
  int particleCount();
  // Playing, or particles still alive.
  bool IsAlive();

  // The window: emits what is owed and reports the live particles at the current time.
  struct View {
    Vec3 position;
    Vec3 velocity;
    float size;
    Color color;
  };
  template <class F>
  void ForEachAlive(F&& f);
  float now() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class> friend class RenderList;
  struct Particle {
    Vec3 p0, v0;
    float birth, life, size;
    Color color;
  };
  void Advance(float t);
  void EmitAt(int count, float t, float spread = 0);
  float Rand01();
  void Ensure();
  bool ViewOf(const Particle& p, float t, View& out) const;

  int renderSlot_ = -1;
  std::unique_ptr<Particle[]> particles_;
  int capacity_ = 0;
  int next_ = 0;   // ring position of the next particle
  int used_ = 0;   // slots ever filled (up to capacity_)
  bool playing_ = false;
  float playStart_ = 0;
  float emitClock_ = 0;  // time up to which the steady rate has emitted
  float emitCarry_ = 0;
  uint32_t rng_ = 0x9E3779B9u;
};

template <class F>
void ParticleSystem::ForEachAlive(F&& f) {
  const float t = now();
  Advance(t);
  View v;
  for (int i = 0; i < used_; ++i)
    if (ViewOf(particles_[static_cast<std::size_t>(i)], t, v)) f(v);
}

}  // namespace gh
