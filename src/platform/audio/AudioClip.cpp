#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "platform/audio/ClipSynth.h"
#include "platform/core/Log.h"

namespace gh {

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int frequency)
    : name_(std::move(name)), count_(static_cast<int>(samples.size())), frequency_(frequency > 0 ? frequency : kFrequency) {
  Publish(std::move(samples));
}

AudioClip::AudioClip(std::string name, int samples, int job) : name_(std::move(name)), count_(samples), job_(job) {}

void AudioClip::Publish(std::vector<int16_t> samples) {
  // count_ is never written here: the frame thread may be reading it while the worker publishes.
  samples_ = std::move(samples);
  double sum = 0;
  int peak = 0;
  for (int16_t s : samples_) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    sum += static_cast<double>(s) * s;
  }
  peak_ = static_cast<float>(peak) / 32767.0f;
  rms_ = samples_.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples_.size())) / 32767.0);
  ready_.store(true, std::memory_order_release);
}

namespace {

using namespace synth;

// ---------------------------------------------------------------- recipes




void Boom(Synth& s, float len, float lp, float subHz) {
  s.Noise(0, 0.05f, 1.0f, 0.0005f, 0.012f, 9000, 500);
  s.Noise(0, len, 1.0f, 0.004f, len * 0.28f, lp, 0, lp * 0.25f);
  s.Tone(0, len * 0.8f, subHz * 1.6f, subHz * 0.6f, 0.9f, 0.003f, len * 0.22f);
}



// Footsteps: the heel, then the sole settling. v (0..1) varies weight and pitch between the takes
// so that a walk is not one sample repeated.
void StepSand(Synth& s, float v) {
  s.Tone(0, 0.12f, 85 + 15 * v, 50, 0.5f, 0.003f, 0.03f);
  s.Noise(0, 0.24f, 0.7f, 0.02f, 0.05f, 900 + 250 * v, 90, 450);  // the sole sinking in, dull
  for (int g = 0; g < 16; ++g) {  // grains giving way
    const float t = 0.015f + 0.13f * s.Random01();
    s.Noise(t, 0.012f, 0.12f + 0.15f * s.Random01(), 0.0005f, 0.0025f, 2600, 700);
  }
}

void StepConcrete(Synth& s, float v) {
  s.Click(0, 1.0f, 7500, 1200, 0.004f);                             // the heel
  s.Tone(0, 0.08f, 135 + 20 * v, 90, 0.55f, 0.001f, 0.015f);
  s.Noise(0.03f + 0.01f * v, 0.08f, 0.6f, 0.001f, 0.012f, 5000, 700);  // the sole's slap
  s.Noise(0.05f, 0.13f, 0.15f, 0.02f, 0.04f, 3500, 1500);            // grit under it
}

void StepMetal(Synth& s, float v) {
  s.Click(0, 0.8f, 10000, 2500, 0.003f);
  s.Tone(0, 0.1f, 110, 70, 0.5f, 0.001f, 0.02f);
  s.Ring(0, 0.5f, 360 + 50 * v, 0.7f, 0.13f, {1.0f, 2.76f, 5.4f, 8.93f});  // the plate rings
  s.Ring(0.035f, 0.4f, 510 + 40 * v, 0.35f, 0.08f, {1.0f, 2.31f, 4.12f});
}

void StepWood(Synth& s, float v) {
  s.Click(0, 0.6f, 5000, 600, 0.004f);
  s.Tone(0, 0.15f, 200 + 25 * v, 180, 0.7f, 0.001f, 0.035f, Wave::Triangle);  // the plank's knock
  s.Tone(0, 0.1f, 95, 75, 0.5f, 0.001f, 0.025f);
  s.Resonance(0, 0.2f, 5.0f, 0.001f, 0.03f, 620 + 80 * v, 4);  // the hollow under it
  s.Resonance(0.03f, 0.15f, 3.0f, 0.001f, 0.025f, 1300, 5);
}

// A heavy gate dragged along its rail: a jolt, grinding that catches and slips, the rollers
// knocking, a scrape of a squeal, and the clunk of the stop.
void GateSlide(Synth& s) {
  const float end = 3.45f;
  s.Tone(0, 0.4f, 70, 45, 0.8f, 0.002f, 0.1f);
  s.Click(0, 0.6f, 4000, 400, 0.006f);
  s.Ring(0, 0.6f, 160, 0.4f, 0.2f, {1.0f, 2.7f, 4.1f});
  s.Noise(0.05f, end - 0.05f, 0.5f, 0.3f, 0, 180);  // the weight on the rail
  Biquad grind(1100, 3), edge(2300, 5);
  OnePole wobble(3);
  float phase = 0;
  s.Add(0.08f, end - 0.08f, [&](float t) {
    // Stick and slip: the grinding comes in bursts at a wandering rate.
    phase += (11 + 6 * wobble.Low(s.rng.Next() * 4)) / kFs;
    phase -= std::floor(phase);
    const float bite = std::pow(std::fabs(std::sin(3.14159265f * phase)), 3.0f);
    const float n = s.rng.Next();
    const float env = std::min(1.0f, t / 0.3f) * std::clamp((end - 0.08f - t) / 0.25f, 0.0f, 1.0f);
    return (grind.Run(n) * 6 * (0.35f + 0.65f * bite) + edge.Run(n) * 3 * bite) * env;
  });
  for (float t = 0.3f; t < end - 0.2f; t += 0.2f + 0.06f * s.Random01()) Clack(s, t, 0.2f, 3500, 260);
  s.Tone(0.7f, 2.3f, 1250, 1170, 0.05f, 0.5f, 0, Wave::Sine, 4.5f, 0.01f);
  s.Tone(end, 0.55f, 62, 40, 2.0f, 0.002f, 0.12f);  // the stop
  s.Noise(end, 0.35f, 1.2f, 0.001f, 0.05f, 1500);
  s.Ring(end, 0.55f, 140, 0.8f, 0.15f, {1.0f, 2.6f, 4.3f});
}

// A deep brass horn: the pitch settles up onto its note as the player blows, bright while loud.
void Horn(Synth& s, float t0, float dur, float f, float amp) {
  float p1 = 0, p2 = 0.5f;
  OnePole a(400), b(400);
  s.Add(t0, dur, [&](float t) {
    const float bend = 0.9f + 0.1f * std::min(1.0f, t / 0.25f);
    const float vib = 1 + 0.006f * std::sin(kTwoPi * 5 * t) * std::min(1.0f, t / 0.8f);
    p1 += f * bend * vib / kFs;
    p1 -= std::floor(p1);
    p2 += f * 1.003f * bend * vib / kFs;
    p2 -= std::floor(p2);
    const float env = std::pow(std::min(1.0f, t / 0.25f), 2.0f) * std::clamp((dur - t) / 0.7f, 0.0f, 1.0f);
    a.a = b.a = PoleCoefficient(250 + 1700 * env);
    return b.Low(a.Low(Osc(Wave::Saw, p1) + Osc(Wave::Saw, p2))) * amp * env;
  });
}

// Wind over the walls, looping every `loop` seconds: every movement in it repeats exactly with
// that period, and the noise fades out past the loop's end as it fades in at the start, so the
// folded-over tail meets the start with the same loudness.
void Wind(Synth& s, float loop, float fold) {
  OnePole r1(250), r2(250), hiss(7000), hissLow(3000);
  Biquad whistle(700, 6);
  auto gust = [&](float t) {
    return 0.55f + 0.25f * std::sin(kTwoPi * 2 * t / loop + 0.3f) + 0.2f * std::sin(kTwoPi * 5 * t / loop + 1.7f);
  };
  s.Add(0, loop + fold, [&](float t) {
    const float g = gust(t);
    whistle.Tune(450 + 500 * g, 6);
    const float n = s.rng.Next();
    const float rumble = r2.Low(r1.Low(n)) * 2.5f * g;
    const float howl = whistle.Run(n) * 5 * g * g;
    const float sand = (hiss.Low(n) - hissLow.Low(n)) * 0.3f * g;
    float w = 1;
    if (t < fold) w = std::sin(0.5f * 3.14159265f * t / fold);
    if (t > loop) w = std::cos(0.5f * 3.14159265f * (t - loop) / fold);
    return (rumble + howl + sand) * w;
  });
}

// The title: eight bars in D minor at 80 beats a minute (24 s), a pad of chords, a bass on the
// first and third beats, a low drum, and a bell melody over the top. The last chord resolves onto
// the first as it loops.
void TitleMusic(Synth& s) {
  constexpr float beat = 0.75f;
  struct Chord {
    float bass, notes[3], melody[4];
  };
  const Chord chords[] = {
      {73.42f, {146.83f, 174.61f, 220.0f}, {587.33f, 440.0f, 349.23f, 440.0f}},     // D minor
      {58.27f, {116.54f, 146.83f, 174.61f}, {587.33f, 698.46f, 587.33f, 523.25f}},  // B flat
      {49.0f, {98.0f, 116.54f, 146.83f}, {466.16f, 587.33f, 392.0f, 440.0f}},       // G minor
      {55.0f, {110.0f, 138.59f, 164.81f}, {554.37f, 659.26f, 440.0f, 0.0f}},        // A major
  };
  const float melodyAt[4] = {0, 1.5f, 3, 5};  // beats into the chord
  for (int c = 0; c < 4; ++c) {
    const Chord& ch = chords[c];
    const float t0 = static_cast<float>(c) * 8 * beat;
    for (float f : ch.notes) s.Note(t0, 8 * beat + 1.5f, f, 0.2f, 1.2f, 1.5f, 900);
    for (int b = 0; b < 8; b += 2) s.Tone(t0 + static_cast<float>(b) * beat, 1.4f, ch.bass, ch.bass, 0.55f, 0.01f, 0.5f, Wave::Triangle);
    for (int b = 0; b < 8; b += 4) {
      s.Tone(t0 + static_cast<float>(b) * beat, 0.35f, 62, 40, 0.6f, 0.003f, 0.08f);  // drum
      s.Noise(t0 + static_cast<float>(b) * beat, 0.2f, 0.12f, 0.002f, 0.05f, 300);
    }
    for (int b = 0; b < 8; ++b) s.Noise(t0 + (static_cast<float>(b) + 0.5f) * beat, 0.05f, 0.05f, 0.001f, 0.012f, 9000, 5000);
    for (int m = 0; m < 4; ++m)
      if (ch.melody[m] > 0) s.Ring(t0 + melodyAt[m] * beat, 2.0f, ch.melody[m], 0.22f, 0.6f, {1.0f, 2.0f, 3.0f, 4.2f});
  }
}

struct Recipe {
  const char* name;
  float seconds;
  float peak;
  ClipMaker make;
  float loop = 0;  // > 0: a loop of this many seconds; the rest of `seconds` folds onto its start
};

const Recipe kRecipes[] = {
    {"rocket_launch", 1.3f, 0.95f, [](Synth& s) {
       s.Noise(0, 0.08f, 1.0f, 0.001f, 0.03f, 3000);
       s.Noise(0.02f, 1.25f, 0.9f, 0.15f, 0.5f, 600, 80, 3500);
       s.Tone(0, 0.6f, 70, 40, 0.5f, 0.01f, 0.2f);
     }},
    {"grenade_launch", 0.45f, 0.9f, [](Synth& s) {
       s.Tone(0, 0.3f, 160, 55, 1.0f, 0.001f, 0.06f);
       s.Noise(0, 0.2f, 0.6f, 0.001f, 0.03f, 2500, 100);
       Clack(s, 0.05f, 0.4f, 6000, 700);
     }},
    {"dry_click", 0.08f, 0.7f, [](Synth& s) {
       s.Click(0, 1.0f, 9000, 2500, 0.002f);
       s.Click(0.018f, 0.6f, 7000, 2000, 0.002f);
     }},
    {"reload", 1.6f, 0.85f, [](Synth& s) {
       Clack(s, 0.05f, 0.8f, 6000, 600);    // magazine release
       Swish(s, 0.12f, 0.3f, 0.25f, 1500, 4000);
       Clack(s, 0.85f, 1.0f, 5000, 420);   // magazine seated
       Clack(s, 0.9f, 0.5f, 8000, 1200);
     }},
    {"reload_empty", 2.1f, 0.85f, [](Synth& s) {
       Clack(s, 0.05f, 0.8f, 6000, 600);
       Swish(s, 0.12f, 0.3f, 0.25f, 1500, 4000);
       Clack(s, 0.85f, 1.0f, 5000, 420);
       Swish(s, 1.3f, 0.25f, 0.3f, 2000, 6000);  // bolt back
       Clack(s, 1.6f, 1.0f, 8000, 800);          // and home
     }},
    {"reload_open", 0.5f, 0.8f, [](Synth& s) {
       Clack(s, 0.03f, 1.0f, 7000, 700);
       Swish(s, 0.08f, 0.3f, 0.2f, 2000, 5000);
     }},
    {"reload_insert", 0.4f, 0.8f, [](Synth& s) {
       Swish(s, 0.0f, 0.15f, 0.2f, 2500, 5000);
       Clack(s, 0.16f, 1.0f, 4500, 380);
     }},
    {"reload_close", 0.5f, 0.85f, [](Synth& s) {
       Swish(s, 0.0f, 0.2f, 0.25f, 2000, 6000);
       Clack(s, 0.2f, 1.0f, 8000, 900);
     }},
    {"bolt_action", 0.8f, 0.85f, [](Synth& s) {
       Clack(s, 0.02f, 0.8f, 7000, 1000);
       Swish(s, 0.06f, 0.22f, 0.3f, 2500, 7000);
       Swish(s, 0.38f, 0.2f, 0.3f, 7000, 2500);
       Clack(s, 0.6f, 1.0f, 8000, 850);
     }},
    {"holster", 0.5f, 0.6f, [](Synth& s) {
       Swish(s, 0.0f, 0.4f, 0.6f, 800, 2500);
       Clack(s, 0.42f, 0.4f, 3000, 300);
     }},
    {"unholster", 0.5f, 0.6f, [](Synth& s) {
       Swish(s, 0.0f, 0.35f, 0.6f, 2500, 900);
       Clack(s, 0.36f, 0.5f, 7000, 1100);
     }},
    {"melee", 0.35f, 0.8f, [](Synth& s) { Swish(s, 0.0f, 0.3f, 1.0f, 1500, 6000); }},
    {"grenade_throw", 0.6f, 0.8f, [](Synth& s) {
       s.Ring(0.0f, 0.15f, 2400, 0.4f, 0.03f, {1.0f, 2.3f});  // the pin
       Swish(s, 0.15f, 0.4f, 1.0f, 1200, 5000);
     }},
    {"bullet_casing", 0.35f, 0.5f, [](Synth& s) {
       s.Ring(0.0f, 0.3f, 3100, 0.6f, 0.05f, {1.0f, 2.76f, 5.4f});
       s.Ring(0.09f, 0.2f, 3300, 0.3f, 0.03f, {1.0f, 2.76f});
     }},
    {"explosion_big", 3.0f, 1.0f, [](Synth& s) {
       Boom(s, 3.0f, 900, 45);
       s.Noise(0.3f, 2.5f, 0.25f, 0.2f, 0.9f, 3000, 800);  // debris
     }},
    {"explosion_small", 1.5f, 0.95f, [](Synth& s) { Boom(s, 1.5f, 1500, 70); }},
    {"boss_scream", 3.2f, 1.0f, [](Synth& s) {
       s.Voice(0, 3.2f, 70, 110, 1.0f, 450, 950, 2100, 0.06f, 0.9f, 6, 6);
       s.Voice(0.1f, 3.0f, 140, 210, 0.7f, 700, 1300, 2800, 0.08f, 0.6f, 4, 9);
       s.Tone(0, 3.2f, 35, 45, 0.4f, 0.3f, 0, Wave::Saw);
     }},
    {"boss_impact", 0.9f, 1.0f, [](Synth& s) {
       Boom(s, 0.9f, 700, 55);
       s.Ring(0.0f, 0.8f, 180, 0.3f, 0.2f, {1.0f, 2.7f, 4.1f});
     }},
    {"boss_dark_impact", 2.2f, 1.0f, [](Synth& s) {
       Boom(s, 2.2f, 500, 40);
       s.Ring(0.0f, 2.0f, 110, 0.5f, 0.6f, {1.0f, 1.49f, 2.63f, 3.9f});
     }},
    {"boss_horror_spawn", 3.0f, 0.9f, [](Synth& s) {
       s.Tone(0, 3.0f, 40, 55, 0.8f, 1.2f, 0, Wave::Saw, 0.3f, 0.03f);
       s.Noise(0, 3.0f, 0.6f, 1.5f, 0, 300, 0, 1200);
       s.Tone(0.5f, 2.5f, 82, 123, 0.3f, 1.0f, 0, Wave::Triangle, 5, 0.02f);
     }},
    {"boss_crystals_rise", 2.5f, 0.8f, [](Synth& s) {
       for (int k = 0; k < 5; ++k)
         s.Tone(0.15f * static_cast<float>(k), 2.5f - 0.15f * static_cast<float>(k), 440.0f * (1 + 0.25f * static_cast<float>(k)),
                880.0f * (1 + 0.25f * static_cast<float>(k)), 0.3f, 0.4f, 1.2f, Wave::Sine, 6, 0.01f);
       s.Noise(0, 2.5f, 0.2f, 1.0f, 1.0f, 6000, 2000);
     }},
    {"laser_beam", 1.5f, 0.7f, [](Synth& s) {
       s.Tone(0, 1.5f, 110, 110, 0.6f, 0.02f, 0, Wave::Saw, 7, 0.02f);
       s.Tone(0, 1.5f, 221, 221, 0.4f, 0.02f, 0, Wave::Square, 13, 0.01f);
       s.Noise(0, 1.5f, 0.15f, 0.02f, 0, 5000, 1500);
     }},
    {"crystal_rise", 1.5f, 0.7f, [](Synth& s) {
       s.Tone(0, 1.5f, 660, 1320, 0.5f, 0.3f, 0.6f, Wave::Sine, 5, 0.01f);
       s.Ring(0.2f, 1.3f, 1760, 0.3f, 0.4f, {1.0f, 2.0f, 3.01f});
     }},
    {"crystal_shatter", 1.2f, 0.9f, [](Synth& s) {
       s.Noise(0, 0.4f, 0.8f, 0.001f, 0.08f, 12000, 3000);
       for (int k = 0; k < 6; ++k)
         s.Ring(0.02f * static_cast<float>(k), 1.0f, 2200.0f + 430.0f * static_cast<float>(k), 0.25f, 0.25f, {1.0f, 2.32f, 4.25f});
     }},
    {"door_open", 1.3f, 0.8f, [](Synth& s) {
       Clack(s, 0.0f, 0.8f, 4000, 250);
       s.Voice(0.1f, 1.1f, 180, 140, 0.5f, 900, 1800, 3400, 0.3f, 0.1f, 1.5f, 23);  // the hinge
     }},
    {"door_close", 0.8f, 0.9f, [](Synth& s) {
       s.Tone(0, 0.4f, 90, 60, 1.0f, 0.002f, 0.08f);
       s.Noise(0, 0.3f, 0.6f, 0.001f, 0.05f, 1500);
       Clack(s, 0.12f, 0.6f, 7000, 900);  // the latch
     }},
    {"earthquake", 4.0f, 0.9f, [](Synth& s) {
       s.Noise(0, 4.0f, 1.0f, 0.8f, 0, 120);
       s.Tone(0, 4.0f, 32, 28, 0.5f, 1.0f, 0, Wave::Sine, 1.3f, 0.15f);
       for (int k = 0; k < 6; ++k) s.Noise(0.4f + 0.55f * static_cast<float>(k), 0.5f, 0.5f, 0.02f, 0.15f, 400);
     }},
    {"meteor", 2.2f, 1.0f, [](Synth& s) {
       s.Tone(0, 1.0f, 1800, 300, 0.3f, 0.6f, 0, Wave::Sine);  // falling whistle
       s.Noise(0, 1.0f, 0.4f, 0.8f, 0, 800, 200, 4000);
       Synth boom(1.2f, 7);
       Boom(boom, 1.2f, 1000, 50);
       for (std::size_t i = 0; i < boom.buf.size() && i + 44100 < s.buf.size(); ++i) s.buf[i + 44100] += boom.buf[i];
     }},
    {"mine_plant", 3.0f, 0.6f, [](Synth& s) {
       for (int k = 0; k < 10; ++k)
         s.Tone(0.3f * static_cast<float>(k), 0.08f, 700.0f + 60.0f * static_cast<float>(k), 700.0f + 60.0f * static_cast<float>(k), 0.8f,
                0.003f, 0.03f, Wave::Square);
       s.Tone(0, 3.0f, 200, 600, 0.15f, 0.5f, 0, Wave::Triangle);
     }},
    {"mine_arm", 0.75f, 0.6f, [](Synth& s) {
       for (float t : {0.0f, 0.15f, 0.3f, 0.4f, 0.45f, 0.5f, 0.55f}) s.Tone(t, 0.04f, 1500, 1500, 0.8f, 0.002f, 0.015f, Wave::Square);
       s.Tone(0.6f, 0.15f, 2000, 2400, 0.5f, 0.003f, 0.05f);
     }},
    {"impact_flesh", 0.25f, 0.7f, [](Synth& s) {
       s.Noise(0, 0.2f, 1.0f, 0.001f, 0.04f, 1200, 150);
       s.Tone(0, 0.1f, 140, 80, 0.5f, 0.001f, 0.02f);
     }},
    {"impact_concrete", 0.3f, 0.8f, [](Synth& s) {
       s.Noise(0, 0.05f, 1.0f, 0.0005f, 0.01f, 9000, 1500);
       s.Noise(0.01f, 0.28f, 0.4f, 0.005f, 0.07f, 2500, 300);  // grit
     }},
    {"impact_metal", 0.45f, 0.8f, [](Synth& s) {
       s.Click(0, 0.8f, 10000, 3000, 0.002f);
       s.Ring(0, 0.45f, 1240, 0.7f, 0.12f, {1.0f, 2.41f, 3.87f, 5.2f});
     }},
    {"click", 0.06f, 0.6f, [](Synth& s) { s.Tone(0, 0.05f, 2200, 1800, 1.0f, 0.001f, 0.008f); }},
    {"purchase", 0.55f, 0.7f, [](Synth& s) {
       s.Ring(0.0f, 0.2f, 988, 0.8f, 0.08f, {1.0f, 2.0f});
       s.Ring(0.09f, 0.45f, 1319, 1.0f, 0.15f, {1.0f, 2.0f, 3.0f});
     }},
    {"refusal", 0.45f, 0.6f, [](Synth& s) {
       s.Tone(0, 0.18f, 220, 220, 0.8f, 0.005f, 0, Wave::Square);
       s.Tone(0.2f, 0.25f, 185, 175, 0.8f, 0.005f, 0, Wave::Square);
     }},
    {"countdown", 6.0f, 0.7f, [](Synth& s) {
       for (int k = 0; k < 5; ++k) s.Tone(static_cast<float>(k), 0.15f, 880, 880, 1.0f, 0.003f, 0.06f, Wave::Triangle);
       s.Tone(5.0f, 0.6f, 1760, 1760, 1.0f, 0.003f, 0.2f, Wave::Triangle);
     }},
    {"terminator_charge", 0.9f, 0.7f, [](Synth& s) {
       s.Tone(0, 0.8f, 200, 1600, 0.7f, 0.05f, 0, Wave::Saw, 12, 0.03f);
       s.Ring(0.75f, 0.15f, 2400, 0.5f, 0.05f, {1.0f, 1.5f});
     }},
    {"footstep_sand_1", 0.3f, 0.6f, [](Synth& s) { StepSand(s, 0.0f); }},
    {"footstep_sand_2", 0.3f, 0.6f, [](Synth& s) { StepSand(s, 0.35f); }},
    {"footstep_sand_3", 0.3f, 0.6f, [](Synth& s) { StepSand(s, 0.7f); }},
    {"footstep_sand_4", 0.3f, 0.6f, [](Synth& s) { StepSand(s, 1.0f); }},
    {"footstep_concrete_1", 0.25f, 0.85f, [](Synth& s) { StepConcrete(s, 0.0f); }},
    {"footstep_concrete_2", 0.25f, 0.85f, [](Synth& s) { StepConcrete(s, 0.35f); }},
    {"footstep_concrete_3", 0.25f, 0.85f, [](Synth& s) { StepConcrete(s, 0.7f); }},
    {"footstep_concrete_4", 0.25f, 0.85f, [](Synth& s) { StepConcrete(s, 1.0f); }},
    {"footstep_metal_1", 0.5f, 0.6f, [](Synth& s) { StepMetal(s, 0.0f); }},
    {"footstep_metal_2", 0.5f, 0.6f, [](Synth& s) { StepMetal(s, 0.35f); }},
    {"footstep_metal_3", 0.5f, 0.6f, [](Synth& s) { StepMetal(s, 0.7f); }},
    {"footstep_metal_4", 0.5f, 0.6f, [](Synth& s) { StepMetal(s, 1.0f); }},
    {"footstep_wood_1", 0.3f, 0.6f, [](Synth& s) { StepWood(s, 0.0f); }},
    {"footstep_wood_2", 0.3f, 0.6f, [](Synth& s) { StepWood(s, 0.35f); }},
    {"footstep_wood_3", 0.3f, 0.6f, [](Synth& s) { StepWood(s, 0.7f); }},
    {"footstep_wood_4", 0.3f, 0.6f, [](Synth& s) { StepWood(s, 1.0f); }},
    {"gate_slide", 4.0f, 0.9f, GateSlide},
    {"wave_horn", 3.2f, 0.9f, [](Synth& s) {
       Horn(s, 0, 3.2f, 98, 1.0f);
       Horn(s, 0.12f, 3.0f, 147, 0.45f);  // a fifth above
     }},
    {"hit", 0.12f, 0.7f, [](Synth& s) {
       s.Click(0, 0.6f, 9000, 3000, 0.002f);
       s.Tone(0, 0.06f, 3200, 2600, 0.8f, 0.0005f, 0.012f, Wave::Triangle);
       s.Noise(0, 0.05f, 0.4f, 0.0005f, 0.01f, 2500, 400);
     }},
    {"kill", 0.65f, 0.85f, [](Synth& s) {
       s.Tone(0, 0.3f, 130, 50, 1.0f, 0.001f, 0.07f);
       s.Noise(0, 0.2f, 0.6f, 0.001f, 0.04f, 1800, 200);
       s.Ring(0.02f, 0.5f, 1480, 0.35f, 0.12f, {1.0f, 2.0f, 3.0f});
       s.Ring(0.1f, 0.5f, 1109, 0.3f, 0.12f, {1.0f, 2.0f});
     }},
    {"damage_grunt_1", 0.32f, 0.8f, [](Synth& s) {
       s.Noise(0, 0.05f, 0.2f, 0.005f, 0.02f, 3000, 800);
       s.Voice(0.01f, 0.31f, 150, 105, 1.0f, 640, 1190, 2390, 0.04f, 0.35f, 2.0f, 3);
     }},
    {"damage_grunt_2", 0.28f, 0.8f, [](Synth& s) {
       s.Noise(0, 0.04f, 0.2f, 0.005f, 0.02f, 3000, 800);
       s.Voice(0.01f, 0.27f, 135, 95, 1.0f, 600, 1100, 2300, 0.05f, 0.4f, 2.5f, 4);
     }},
    {"damage_grunt_3", 0.36f, 0.8f, [](Synth& s) {
       s.Noise(0, 0.05f, 0.2f, 0.005f, 0.02f, 3000, 800);
       s.Voice(0.01f, 0.35f, 165, 115, 1.0f, 700, 1250, 2500, 0.04f, 0.3f, 1.8f, 3);
     }},
    {"death_sting", 3.5f, 0.95f, [](Synth& s) {
       s.Tone(0, 1.6f, 55, 38, 1.0f, 0.003f, 0.5f);
       s.Noise(0, 1.0f, 0.5f, 0.003f, 0.25f, 400);
       // A cluster a semitone apart, sinking and closing down.
       for (float f : {110.0f, 116.54f, 164.81f, 174.61f}) s.Tone(0.02f, 3.4f, f, f * 0.94f, 0.3f, 0.05f, 1.2f, Wave::Saw);
       s.Tone(0.1f, 2.6f, 1760, 1660, 0.06f, 0.3f, 1.0f, Wave::Sine, 6, 0.004f);
     }},
    {"heartbeat", 1.0f, 0.9f, [](Synth& s) {
       s.Tone(0, 0.18f, 62, 42, 1.0f, 0.006f, 0.04f);  // lub
       s.Noise(0, 0.12f, 0.35f, 0.004f, 0.03f, 180);
       s.Tone(0.26f, 0.16f, 75, 50, 0.75f, 0.005f, 0.035f);  // dub
       s.Noise(0.26f, 0.1f, 0.25f, 0.004f, 0.025f, 200);
     }, 0.8f},
    {"ambience_wind", 13.5f, 0.35f, [](Synth& s) { Wind(s, 12.0f, 1.5f); }, 12.0f},
    {"music_title", 28.0f, 0.8f, TitleMusic, 24.0f},
};

uint32_t Seed(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// The samples of a recipe (garbage once *cancel is set).
std::vector<int16_t> Render(const Recipe& r, const std::atomic<bool>* cancel) {
  Synth s(r.seconds, Seed(r.name));
  s.cancel = cancel;
  r.make(s);
  if (cancel && cancel->load(std::memory_order_relaxed)) return {};  // skips the passes over the whole clip
  if (r.loop > 0) s.Wrap(r.loop);
  return s.Finish(r.peak, r.loop > 0);
}

// What Render's result will hold, known before it runs.
int RenderedSamples(const Recipe& r) {
  std::size_t n = SampleCount(r.seconds);
  if (r.loop > 0) {
    const std::size_t wrapped = SampleCount(r.loop);
    if (wrapped != 0 && wrapped < n) n = wrapped;
  }
  return static_cast<int>(n);
}

// The game folders' recipes; a deque, so a queued job's recipe stays where it is.
struct Added {
  std::string name;
  Recipe recipe;
};
std::deque<Added>& AddedRecipes() {
  static std::deque<Added> added;
  return added;
}

const Recipe* Find(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (name == r.name) return &r;
  for (const Added& a : AddedRecipes())
    if (name == a.name) return &a.recipe;
  return nullptr;
}

// A clip asked for and not yet made. `taken` is set (under the library's lock) by the first thread
// that starts on it; the frame thread never waits for the worker, it makes the clip itself and tells
// the worker to stop (the worker runs at idle priority and may not get the processor for a while).
struct Job {
  const Recipe* recipe;
  AudioClip* clip;
  bool taken = false;
  std::atomic<bool> cancel{false};
  Job(const Recipe* r, AudioClip* c) : recipe(r), clip(c) {}
};

}  // namespace

// A scene asks for its clips while it is built; a clip costs milliseconds to synthesise (the whole
// set most of a second), so the requests only queue the work, and the first frame comes without it.
struct AudioClipLibrary {
  std::vector<std::string> names;
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;  // frame thread only
  std::vector<std::string> warned;                                       // frame thread only

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;  // a deque: a job stays where it is while others are added
  std::size_t next = 0;  // the first job the worker has not looked at
  bool stopping = false;
  std::thread worker;

  AudioClipLibrary() {
    // The added recipes must outlive the worker, which reads them until the destructor joins it:
    // built first, so destroyed after this at exit.
    AddedRecipes();
    for (const Recipe& r : kRecipes) names.emplace_back(r.name);
  }

  ~AudioClipLibrary() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      for (Job& j : jobs) j.cancel.store(true, std::memory_order_relaxed);
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  const AudioClip* Get(std::string_view name) {
    auto it = clips.find(name);
    if (it != clips.end()) return it->second.get();
    if (const Recipe* r = Find(name)) {
      AudioClip* clip;
      {
        std::lock_guard lock(mutex);
        clip = new AudioClip(r->name, RenderedSamples(*r), static_cast<int>(jobs.size()));
        clips.emplace(std::string(name), std::unique_ptr<AudioClip>(clip));
        jobs.emplace_back(r, clip);
        if (!worker.joinable()) worker = std::thread([this] { Work(); });
      }
      wake.notify_one();
      return clip;
    }
    if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
      warned.emplace_back(name);
      Log::Warning("No audio clip named \"" + std::string(name) + "\"");
    }
    return nullptr;
  }

  // Runs no log or trace (neither is thread-safe) and touches no clip but through Publish under the lock.
  void Work() {
#if defined(__linux__)
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);  // the frame thread comes first
#endif
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || next < jobs.size(); });
      if (stopping) return;
      Job& j = jobs[next++];
      if (j.taken) continue;
      j.taken = true;
      lock.unlock();
      std::vector<int16_t> pcm = Render(*j.recipe, &j.cancel);
      lock.lock();
      if (!j.cancel.load(std::memory_order_relaxed) && !j.clip->ready()) j.clip->Publish(std::move(pcm));
    }
  }

  // Every clip asked for so far, made now on the caller where the worker has not yet.
  void MakePending() {
    std::vector<const AudioClip*> pending;
    {
      std::lock_guard lock(mutex);
      for (const Job& j : jobs)
        if (!j.clip->ready()) pending.push_back(j.clip);
    }
    for (const AudioClip* c : pending) Make(*c);
  }

  // On the frame thread, for a clip it needs now.
  void Make(const AudioClip& clip) {
    Job* j;
    {
      std::lock_guard lock(mutex);
      if (clip.ready()) return;
      j = &jobs[static_cast<std::size_t>(clip.job_)];
      j->taken = true;
      j->cancel.store(true, std::memory_order_relaxed);  // if the worker has it, it stops
    }
    std::vector<int16_t> pcm = Render(*j->recipe, nullptr);
    std::lock_guard lock(mutex);
    if (!j->clip->ready()) j->clip->Publish(std::move(pcm));
  }
};

namespace {
AudioClipLibrary& Lib() {
  static AudioClipLibrary lib;
  return lib;
}
}  // namespace

void AudioClip::Make() const { Lib().Make(*this); }

std::unique_ptr<AudioClip> AudioClips::Synthesize(std::string_view name) {
  const Recipe* r = Find(name);
  return r ? std::make_unique<AudioClip>(r->name, Render(*r, nullptr)) : nullptr;
}

const std::vector<std::string>& AudioClips::Names() { return Lib().names; }

bool AudioClips::Add(std::string name, ClipRecipe recipe) {
  const bool valid = !name.empty() && recipe.make && recipe.seconds > 0 && recipe.seconds <= 60 && recipe.peak > 0 &&
                     recipe.peak <= 1 && recipe.loop >= 0 && recipe.loop <= recipe.seconds;
  if (!valid) {
    Log::Warning("Audio clip \"" + name + "\" not added: its recipe has no length, peak or maker");
    return false;
  }
  AudioClipLibrary& l = Lib();
  if (std::find(l.names.begin(), l.names.end(), name) != l.names.end()) {
    Log::Warning("Audio clip \"" + name + "\" not added: the name is taken");
    return false;
  }
  l.names.push_back(name);
  Added& a = AddedRecipes().emplace_back(Added{std::move(name), {}});
  a.recipe = Recipe{a.name.c_str(), recipe.seconds, recipe.peak, recipe.make, recipe.loop};
  return true;
}

const AudioClip* AudioClips::Get(std::string_view name) { return Lib().Get(name); }

void AudioClips::MakePending() { Lib().MakePending(); }

}  // namespace gh
