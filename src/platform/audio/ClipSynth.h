#pragma once
// The sound synthesiser behind the clip library, for game folders that add clips of their own
// (AudioClips::Add). Everything here is deterministic: a clip made from the same seed has the
// same samples on every run and never touches the game's random source.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace gh::synth {

constexpr float kFs = static_cast<float>(AudioClip::kFrequency);
constexpr float kTwoPi = 6.28318530718f;

inline std::size_t SampleCount(float seconds) { return static_cast<std::size_t>(seconds * kFs); }

// Local generator with a fixed seed per clip, so synthesis never moves the game's random source.
struct Rng {
  uint32_t s;
  float Next() {  // -1..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
};

inline float PoleCoefficient(float cutoff) { return cutoff >= kFs * 0.45f ? 1.0f : 1.0f - std::exp(-kTwoPi * cutoff / kFs); }

struct OnePole {
  float a, y = 0;
  explicit OnePole(float cutoff) : a(PoleCoefficient(cutoff)) {}
  float Low(float x) { return y += a * (x - y); }
};

// Band-pass (constant peak gain).
struct Biquad {
  float b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  Biquad(float f, float q) { Tune(f, q); }
  // Moves the band and keeps the filter's state (a sweep without clicks).
  void Tune(float f, float q) {
    float w = kTwoPi * f / kFs, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  float Run(float x) {
    float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

enum class Wave { Sine, Saw, Square, Triangle };

inline float Osc(Wave w, float phase) {
  switch (w) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    case Wave::Saw: return 2 * phase - 1;
    case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Triangle: return 4 * std::fabs(phase - 0.5f) - 1;
  }
  return 0;
}

// Linear attack, then exponential decay (tau <= 0 holds), with a short release at the end.
inline float Env(float t, float dur, float attack, float tau) {
  if (t < 0 || t >= dur) return 0;
  float e = attack > 0 && t < attack ? t / attack : 1.0f;
  if (tau > 0 && t >= attack) e *= std::exp(-(t - attack) / tau);
  float rel = dur - t;
  if (rel < 0.005f) e *= rel / 0.005f;
  return e;
}

class Synth {
 public:
  Synth(float seconds, uint32_t seed) : buf(SampleCount(seconds)), rng{seed ? seed : 1u} {}

  // Filtered noise; the low-pass cutoff glides from lp0 to lp1.
  void Noise(float t0, float dur, float amp, float attack, float tau, float lp0, float hp = 0, float lp1 = -1) {
    if (lp1 < 0) lp1 = lp0;
    OnePole a(lp0), b(lp0), h(hp > 0 ? hp : 1);
    const bool glide = lp1 != lp0;
    Range(t0, dur, [&](float t) {
      if (glide) a.a = b.a = PoleCoefficient(lp0 * std::pow(lp1 / lp0, t / dur));
      float x = b.Low(a.Low(rng.Next()));
      if (hp > 0) x -= h.Low(x);
      return x * amp * Env(t, dur, attack, tau);
    });
  }
  // A tone gliding exponentially from f0 to f1.
  void Tone(float t0, float dur, float f0, float f1, float amp, float attack, float tau, Wave w = Wave::Sine,
            float vibratoHz = 0, float vibratoDepth = 0) {
    float phase = 0;
    const bool glide = f1 != f0, vibrato = vibratoDepth != 0;
    Range(t0, dur, [&](float t) {
      float f = glide ? f0 * std::pow(f1 / f0, t / dur) : f0;
      if (vibrato) f *= 1 + vibratoDepth * std::sin(kTwoPi * vibratoHz * t);
      phase += f / kFs;
      phase -= std::floor(phase);
      return Osc(w, phase) * amp * Env(t, dur, attack, tau);
    });
  }
  // A throat: a buzzing source with a wandering pitch through three formants, breath and grit.
  void Voice(float t0, float dur, float f0, float f1, float amp, float fa, float fb, float fc, float jitter, float rasp,
             float drive, float flutterHz) {
    Biquad f1b(fa, 5), f2b(fb, 6), f3b(fc, 7);
    OnePole wander(6), breath(2500);
    float phase = 0;
    Range(t0, dur, [&](float t) {
      float pitch = f0 * std::pow(f1 / f0, t / dur) * (1 + jitter * wander.Low(rng.Next() * 8));
      phase += pitch / kFs;
      phase -= std::floor(phase);
      float src = Osc(Wave::Saw, phase) + rasp * breath.Low(rng.Next()) * 3;
      float x = f1b.Run(src) + 0.7f * f2b.Run(src) + 0.4f * f3b.Run(src);
      x = std::tanh(drive * x) / std::tanh(drive);
      float env = std::min(1.0f, t / (0.12f * dur)) * (t > 0.65f * dur ? (dur - t) / (0.35f * dur) : 1.0f);
      float flutter = 0.75f + 0.25f * std::sin(kTwoPi * flutterHz * t + 3 * wander.y);
      return x * amp * env * flutter;
    });
  }
  void Click(float t0, float amp, float lp, float hp, float tau = 0.004f) { Noise(t0, tau * 8, amp, 0.0005f, tau, lp, hp); }
  // Noise through a narrow band: a hollow body, a whistle.
  void Resonance(float t0, float dur, float amp, float attack, float tau, float f, float q) {
    Biquad bp(f, q);
    Range(t0, dur, [&](float t) { return bp.Run(rng.Next()) * amp * Env(t, dur, attack, tau); });
  }
  // A held note: two detuned saws through a low-pass, a linear attack and a linear release at the
  // end of dur.
  void Note(float t0, float dur, float f, float amp, float attack, float release, float lowpass, float detune = 0.004f) {
    float p1 = 0, p2 = 0.37f;
    OnePole a(lowpass), b(lowpass);
    Range(t0, dur, [&](float t) {
      p1 += f * (1 - detune) / kFs;
      p1 -= std::floor(p1);
      p2 += f * (1 + detune) / kFs;
      p2 -= std::floor(p2);
      float e = std::min(1.0f, t / attack) * std::clamp((dur - t) / release, 0.0f, 1.0f);
      return b.Low(a.Low(Osc(Wave::Saw, p1) + Osc(Wave::Saw, p2))) * 0.5f * amp * e;
    });
  }
  // Any sound, sample by sample: sample(t) for t seconds into it.
  template <class F>
  void Add(float t0, float dur, F&& sample) {
    Range(t0, dur, sample);
  }
  // Folds everything past `seconds` back onto the start: the clip loops without a seam, and tails
  // ring on into the next time round.
  void Wrap(float seconds) {
    const std::size_t n = SampleCount(seconds);
    if (n == 0 || n >= buf.size()) return;
    for (std::size_t i = n; i < buf.size(); ++i) buf[i % n] += buf[i];
    buf.resize(n);
  }
  float Random01() { return 0.5f * (rng.Next() + 1); }
  // Inharmonic partials ringing down (metal, glass, chimes).
  void Ring(float t0, float dur, float f, float amp, float tau, std::initializer_list<float> ratios) {
    float k = 1;
    for (float r : ratios) {
      Tone(t0, dur, f * r, f * r, amp * k, 0.001f, tau * k);
      k *= 0.7f;
    }
  }

  // A loop gets no fade at its ends: they meet.
  std::vector<int16_t> Finish(float peak, bool loop = false) {
    float m = 0;
    for (float v : buf) m = std::max(m, std::fabs(v));
    float g = m > 0 ? peak / m : 0.0f;
    std::vector<int16_t> out(buf.size());
    const std::size_t fadeIn = static_cast<std::size_t>(0.002f * kFs), fadeOut = static_cast<std::size_t>(0.005f * kFs);
    for (std::size_t i = 0; i < buf.size(); ++i) {
      float e = 1;
      if (!loop && i < fadeIn) e = static_cast<float>(i) / static_cast<float>(fadeIn);
      if (!loop && buf.size() - i < fadeOut) e = std::min(e, static_cast<float>(buf.size() - i) / static_cast<float>(fadeOut));
      out[i] = static_cast<int16_t>(std::lround(std::clamp(buf[i] * g * e, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
  }

  std::vector<float> buf;
  Rng rng;
  // Set from another thread: the rest of the work is skipped and the result is thrown away.
  const std::atomic<bool>* cancel = nullptr;

 private:
  template <class F>
  void Range(float t0, float dur, F&& sample) {
    std::size_t i0 = static_cast<std::size_t>(std::max(0.0f, t0) * kFs);
    std::size_t n = static_cast<std::size_t>(dur * kFs);
    for (std::size_t i = 0; i < n && i0 + i < buf.size(); ++i) {
      if ((i & 4095) == 0 && cancel && cancel->load(std::memory_order_relaxed)) return;
      buf[i0 + i] += sample(static_cast<float>(i) / kFs);
    }
  }
};

// A noise rush whose brightness sweeps from lp0 to lp1 (cloth, air, a slide).
inline void Swish(Synth& s, float t0, float dur, float amp, float lp0, float lp1) {
  s.Noise(t0, dur, amp, dur * 0.45f, dur * 0.25f, lp0, 300, lp1);
}

// A hard knock with a short hollow body (mechanisms, latches).
inline void Clack(Synth& s, float t0, float amp, float lp, float body) {
  s.Click(t0, amp, lp, 800, 0.003f);
  s.Tone(t0, 0.06f, body, body * 0.8f, amp * 0.4f, 0.0005f, 0.012f, Wave::Triangle);
}

}  // namespace gh::synth
