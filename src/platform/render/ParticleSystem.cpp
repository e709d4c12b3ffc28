/*
 * Emits particles into a fixed ring and works out where they are from their age alone. Emitting
 * stores a start position, velocity, birth time, lifetime, size and colour; nothing is updated
 * afterwards. The steady rate is paid lazily: whoever counts or draws the particles first calls
 * Advance, which emits what has fallen due since the last call, and then evaluates the used slots
 * at the current time. Settings come from built-in presets, from a registry of named ones, or from
 * direct edits of the public fields.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace gh {
namespace {
constexpr float kGravity = 9.81f;
uint32_t g_seed = 0x2545F491u;
}  // namespace

// Stepping the shared seed gives successive systems different sequences, while the same order of
// construction repeats them.
ParticleSystem::ParticleSystem() : rng_(g_seed += 0x6D2B79F5u) { Ensure(); }
ParticleSystem::ParticleSystem(ParticlePreset preset) : ParticleSystem() { ApplyPreset(preset); }

// Copies the settings part only; whether the system is playing, and its clocks, stay as they were.
void ParticleSystem::Apply(const ParticleSettings& settings) {
  static_cast<ParticleSettings&>(*this) = settings;
  Ensure();
}

ParticleSettings PresetSettings(ParticlePreset preset) {
  ParticleSettings s;
  switch (preset) {
    case ParticlePreset::Sparks:
      s.duration = 0.3f;
      s.burstCount = 24;
      s.lifetimeMin = 0.15f, s.lifetimeMax = 0.45f;
      s.speedMin = 4, s.speedMax = 10;
      s.sizeMin = 0.03f, s.sizeMax = 0.06f;
      s.endSize = 0.5f;
      s.colorA = {1, 0.95f, 0.6f, 1}, s.colorB = {1, 0.65f, 0.2f, 1};
      s.endColor = {1, 0.4f, 0.1f, 0};
      s.gravity = 1, s.drag = 2;
      s.shape = ParticleShape::Cone, s.shapeAngle = 40;
      s.additive = true, s.stretch = true;
      break;
    case ParticlePreset::Smoke:
      s.loop = true;
      s.duration = 5;
      s.rateOverTime = 10;
      s.burstCount = 3;
      // Room for the steady state: 10 a second living at most 3.5 s is 35, plus the burst of 3, so
      // the ring does not overwrite live particles in one run.
      s.maxParticles = 48;
      s.lifetimeMin = 2, s.lifetimeMax = 3.5f;
      s.speedMin = 0.3f, s.speedMax = 0.8f;
      s.sizeMin = 0.4f, s.sizeMax = 0.8f;
      s.endSize = 3;
      s.colorA = {0.35f, 0.35f, 0.35f, 0.55f}, s.colorB = {0.55f, 0.55f, 0.55f, 0.45f};
      // Multiplies the start colour, so values above 1 brighten: 0.35 ends at 0.42 while alpha
      // fades to 0.
      s.endColor = {1.2f, 1.2f, 1.2f, 0};
      s.gravity = -0.06f, s.drag = 0.5f;
      s.shape = ParticleShape::Hemisphere, s.shapeRadius = 0.3f;
      break;
    case ParticlePreset::Fire:
      s.loop = true;
      s.duration = 5;
      s.rateOverTime = 36;
      s.burstCount = 4;
      s.maxParticles = 48;
      s.lifetimeMin = 0.45f, s.lifetimeMax = 0.9f;
      s.speedMin = 0.4f, s.speedMax = 1.2f;
      s.sizeMin = 0.3f, s.sizeMax = 0.55f;
      s.endSize = 0.35f;
      s.colorA = {1, 0.75f, 0.25f, 0.9f}, s.colorB = {1, 0.4f, 0.08f, 0.9f};
      s.endColor = {0.8f, 0.3f, 0.2f, 0};
      s.gravity = -0.35f;
      s.shape = ParticleShape::Hemisphere, s.shapeRadius = 0.25f;
      s.additive = true;
      break;
    case ParticlePreset::Debris:
      s.duration = 1;
      s.burstCount = 16;
      s.lifetimeMin = 0.8f, s.lifetimeMax = 1.4f;
      s.speedMin = 3, s.speedMax = 6;
      s.sizeMin = 0.07f, s.sizeMax = 0.15f;
      s.colorA = {0.42f, 0.36f, 0.3f, 1}, s.colorB = {0.6f, 0.58f, 0.55f, 1};
      s.endColor = {1, 1, 1, 0.6f};
      s.gravity = 1.2f;
      s.shape = ParticleShape::Hemisphere, s.shapeRadius = 0.1f;
      break;
    case ParticlePreset::Explosion:
      s.duration = 1;
      s.burstCount = 60;
      s.maxParticles = 96;
      s.lifetimeMin = 0.4f, s.lifetimeMax = 1.1f;
      s.speedMin = 3, s.speedMax = 11;
      s.sizeMin = 0.5f, s.sizeMax = 1.2f;
      s.endSize = 2.5f;
      s.colorA = {1, 0.85f, 0.4f, 1}, s.colorB = {1, 0.35f, 0.05f, 1};
      s.endColor = {0.25f, 0.2f, 0.2f, 0};
      s.gravity = -0.1f, s.drag = 4;
      s.shape = ParticleShape::Sphere, s.shapeRadius = 0.5f;
      s.additive = true;
      break;
  }
  return s;
}

namespace {
// Made on first use, so presets can be added during static initialisation. The map does not move
// its entries, so pointers from Get survive later additions, and std::less<> lets it search by
// string_view without building a string.
std::map<std::string, ParticleSettings, std::less<>>& Named() {
  static std::map<std::string, ParticleSettings, std::less<>> m;
  return m;
}
}  // namespace

bool ParticlePresets::Add(std::string name, const ParticleSettings& settings) {
  // Comparisons are phrased so that a NaN duration or drag fails them.
  const bool valid = !name.empty() && settings.duration > 0 && settings.maxParticles >= 1 &&
                     settings.maxParticles <= 4096 && settings.drag >= 0;
  if (!valid || Named().count(name)) {
    Log::Warning("Particle preset \"" + name + "\" not added: " + (valid ? "the name is taken" : "settings out of their limits"));
    return false;
  }
  Named().emplace(std::move(name), settings);
  return true;
}

const ParticleSettings* ParticlePresets::Get(std::string_view name) {
  auto it = Named().find(name);
  if (it != Named().end()) return &it->second;
  Log::Warning("No particle preset named \"" + std::string(name) + "\"");
  return nullptr;
}

bool ParticleSystem::ApplyPreset(std::string_view name) {
  const ParticleSettings* s = ParticlePresets::Get(name);
  if (s) Apply(*s);
  return s != nullptr;
}

float ParticleSystem::now() const { return useUnscaledTime ? Time::unscaledTime() : Time::time(); }

// An xorshift step; the top 24 bits over 2^24 fit a float exactly, so the result reaches 0 but
// stays below 1.
float ParticleSystem::Rand01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// Does nothing while the size is unchanged. A new size replaces the storage and drops the
// particles in flight; as EmitAt calls this too, an edited maxParticles takes effect at the next
// emission.
void ParticleSystem::Ensure() {
  const int want = std::clamp(maxParticles, 1, 4096);
  if (capacity_ == want && particles_) return;
  particles_ = std::make_unique<Particle[]>(static_cast<std::size_t>(want));
  capacity_ = want;
  next_ = used_ = 0;
}

void ParticleSystem::EmitAt(int count, float t, float spread) {
  if (count <= 0) return;
  Ensure();
  // More than a full ring would overwrite particles from this same call.
  count = std::min(count, capacity_);
  const Transform& tr = transform();
  const Vec3 origin = tr.position();
  const Quat rot = tr.rotation();
  for (int i = 0; i < count; ++i) {
    Vec3 dir;
    if (shape == ParticleShape::Cone) {
      const float half = Mathf::Clamp(shapeAngle, 0.0f, 180.0f) * kDeg2Rad;
      // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap;
      // even angles would crowd the axis. A half-angle of 60 degrees draws it between 0.5 and 1.
      const float cosA = 1 - Rand01() * (1 - std::cos(half));
      const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
      const float phi = Rand01() * 2 * kPi;
      dir = rot * Vec3(sinA * std::cos(phi), sinA * std::sin(phi), cosA);
    } else {
      // An even height and an even turn cover the sphere evenly. The hemisphere folds the lower
      // half up and turns with the object; a full sphere needs no turning.
      const float z = Rand01() * 2 - 1;
      const float phi = Rand01() * 2 * kPi;
      const float r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = Vec3(r * std::cos(phi), z, r * std::sin(phi));
      if (shape == ParticleShape::Hemisphere) dir = rot * Vec3(dir.x, std::fabs(dir.y), dir.z);
    }
    Particle& p = particles_[static_cast<std::size_t>(next_)];
    p.p0 = origin + dir * (shapeRadius * Rand01());
    p.v0 = dir * (speedMin + (speedMax - speedMin) * Rand01());
    // Owed particles are born spread over the time they were owed for, oldest first.
    p.birth = t - spread * static_cast<float>(count - 1 - i) / static_cast<float>(count);
    // Kept above zero because ViewOf divides by it.
    p.life = std::max(1e-3f, lifetimeMin + (lifetimeMax - lifetimeMin) * Rand01());
    p.size = sizeMin + (sizeMax - sizeMin) * Rand01();
    const float mix = Rand01();
    p.color = colorA + (colorB - colorA) * mix;
    next_ = (next_ + 1) % capacity_;
    used_ = std::min(used_ + 1, capacity_);
  }
}

void ParticleSystem::Advance(float t) {
  if (!playing_) return;
  // A system that does not loop owes nothing past its duration, however late this call comes.
  const float end = loop ? t : std::min(t, playStart_ + duration);
  if (rateOverTime > 0 && end > emitClock_) {
    // The fraction is carried over, so the rate holds at any frame rate. At 10 a second, 0.25 s
    // with 0.3 carried owes 2.8: two are emitted, born 0.125 s before end and at end, and 0.8 is
    // carried on.
    const float owed = (end - emitClock_) * rateOverTime + emitCarry_;
    const int n = static_cast<int>(owed);
    emitCarry_ = owed - static_cast<float>(n);
    EmitAt(n, end, end - emitClock_);
    emitClock_ = end;
  }
  if (!loop && t >= playStart_ + duration) playing_ = false;
}

// Restarts the cycle from now without removing particles in flight; anything still owed from an
// earlier run is dropped.
void ParticleSystem::Play() {
  const float t = now();
  playing_ = true;
  playStart_ = emitClock_ = t;
  emitCarry_ = 0;
  EmitAt(burstCount, t);
}

void ParticleSystem::Stop(bool clear) {
  // Must come before the flag is cleared, since Advance emits nothing once the system is not
  // playing.
  Advance(now());
  playing_ = false;
  if (clear) Clear();
}

void ParticleSystem::Emit(int count) { EmitAt(count, now()); }

void ParticleSystem::Clear() { next_ = used_ = 0; }

// The time is checked as well because playing_ drops only when Advance next runs.
bool ParticleSystem::isPlaying() const { return playing_ && (loop || now() - playStart_ < duration); }

bool ParticleSystem::ViewOf(const Particle& p, float t, View& out) const {
  const float age = t - p.birth;
  if (age < 0 || age >= p.life) return false;
  const float u = age / p.life;
  const float k = std::max(drag, 0.0f);
  const float decay = std::exp(-k * age);
  // The integral of the decaying speed: at speed 10 and drag 2, 0.45 s covers about 2.97 m instead
  // of 4.5. For tiny drag the division would lose precision, and the plain age is the limit.
  // Gravity is added without drag.
  const float travel = k > 1e-4f ? (1 - decay) / k : age;
  const Vec3 g(0, -kGravity * gravity, 0);
  out.position = p.p0 + p.v0 * travel + g * (0.5f * age * age);
  out.velocity = p.v0 * decay + g * age;
  // Size and colour run linearly from 1 to their end factor: size 1 with endSize 2.5 is 1.75 at
  // half life.
  out.size = p.size * (1 + (endSize - 1) * u);
  out.color = p.color * (Color(1) + (endColor - Color(1)) * u);
  return true;
}

int ParticleSystem::particleCount() {
  const float t = now();
  Advance(t);
  int n = 0;
  View v;
  // Dead particles stay in their slots until overwritten, so the used slots are tested one by one.
  for (int i = 0; i < used_; ++i) n += ViewOf(particles_[static_cast<std::size_t>(i)], t, v) ? 1 : 0;
  return n;
}

bool ParticleSystem::IsAlive() { return isPlaying() || particleCount() > 0; }

void ParticleSystem::OnEnable() {
  scene().renderWorld().particles.Add(this);
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // The list holds a plain pointer to this system, so it is taken out here. Clearing as well makes
  // a reused object start with no old particles.
  scene().renderWorld().particles.Remove(this);
  playing_ = false;
  Clear();
}

}  // namespace gh
