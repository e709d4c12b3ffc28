/*
 * Describes the zombie voices as short synthesiser recipes and the blood spray as particle
 * settings, then registers both by name. Growl and Scream each layer two voices, and the kVoices
 * table pairs such calls with a name, length and peak. Registration hands over the recipe
 * functions, so no samples are computed here.
 */
#include "enemies/ZombieAssets.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipSynth.h"
#include "platform/render/ParticleSystem.h"

namespace gh {
namespace {

using synth::Synth;

// Two throats an octave apart, driven hard.
void Growl(Synth& s, float f0, float f1, float len, float drive, float flutter) {
  // For zombie_growl_1 this voice glides from 85 to 70 while the one below goes from 42.5 to 35;
  // starting 0.05 s late and being 0.05 s shorter, the second ends together with the first.
  s.Voice(0, len, f0, f1, 1.0f, 520, 1150, 2500, 0.08f, 0.5f, drive, flutter);
  s.Voice(0.05f, len - 0.05f, f0 * 0.5f, f1 * 0.5f, 0.5f, 400, 900, 2200, 0.1f, 0.3f, drive, flutter * 0.7f);
}

// A higher, brighter pair: the voice of a zombie that has seen its prey.
void Scream(Synth& s, float f0, float f1, float len, float amp) {
  s.Voice(0, len, f0, f1, amp, 800, 1400, 2900, 0.05f, 0.7f, 3.0f, 9);
  // Starts 1% off the first voice, which makes the two beat, then drifts apart: 230 to 190 against
  // 232.3 to 285 in the first quiet scream.
  s.Voice(0, len, f0 * 1.01f, f1 * 1.5f, amp * 0.6f, 900, 1600, 3200, 0.07f, 0.4f, 2.5f, 13);
}

struct Voice {
  const char* name;
  // Must match the length used inside make; nothing ties the two together.
  float seconds;
  float peak;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*make)(Synth&);
};

const Voice kVoices[] = {
    {"zombie_growl_1", 1.4f, 0.8f, [](Synth& s) { Growl(s, 85, 70, 1.4f, 3.0f, 11); }},
    {"zombie_growl_2", 1.7f, 0.8f, [](Synth& s) { Growl(s, 95, 110, 1.7f, 4.0f, 7); }},
    {"zombie_growl_3", 1.2f, 0.8f, [](Synth& s) { Growl(s, 75, 60, 1.2f, 5.0f, 14); }},
    {"zombie_growl_4", 1.9f, 0.8f, [](Synth& s) { Growl(s, 105, 80, 1.9f, 3.5f, 9); }},
    {"zombie_scream_quiet_1", 1.0f, 0.5f, [](Synth& s) { Scream(s, 230, 190, 1.0f, 1.0f); }},
    {"zombie_scream_quiet_2", 1.2f, 0.5f, [](Synth& s) { Scream(s, 260, 300, 1.2f, 1.0f); }},
    {"zombie_scream_quiet_3", 0.9f, 0.5f, [](Synth& s) { Scream(s, 210, 170, 0.9f, 1.0f); }},
    {"zombie_scream_loud", 2.0f, 1.0f, [](Synth& s) {
       Scream(s, 260, 420, 1.0f, 1.0f);
       // Takes over at pitch 420, where the rise ended, overlapping it by 0.1 s; 0.9 + 1.1 gives
       // the clip's 2 s.
       s.Voice(0.9f, 1.1f, 420, 280, 1.0f, 850, 1500, 3000, 0.06f, 0.8f, 3.5f, 10);
     }},
    {"zombie_grunt_1", 0.4f, 0.8f, [](Synth& s) { s.Voice(0, 0.4f, 120, 80, 1.0f, 600, 1200, 2400, 0.1f, 0.6f, 5, 20); }},
    {"zombie_grunt_2", 0.5f, 0.8f, [](Synth& s) { s.Voice(0, 0.5f, 100, 70, 1.0f, 550, 1000, 2300, 0.12f, 0.7f, 6, 16); }},
    {"zombie_grunt_3", 0.35f, 0.8f, [](Synth& s) { s.Voice(0, 0.35f, 140, 95, 1.0f, 650, 1300, 2600, 0.1f, 0.5f, 4, 24); }},
};

// Dark red drops thrown forward in a cone, falling: a hit's spray and the death burst.
ParticleSettings Blood() {
  ParticleSettings s;
  s.duration = 0.5f;
  s.burstCount = 18;
  s.lifetimeMin = 0.35f, s.lifetimeMax = 0.8f;
  s.speedMin = 1.5f, s.speedMax = 4;
  s.sizeMin = 0.06f, s.sizeMax = 0.14f;
  s.endSize = 1.4f;
  s.colorA = {0.55f, 0.02f, 0.02f, 1}, s.colorB = {0.8f, 0.06f, 0.04f, 1};
  // Alpha 0 at the end lets the drops fade out instead of vanishing.
  s.endColor = {0.7f, 0.7f, 0.7f, 0};
  s.gravity = 1, s.drag = 1;
  s.shape = ParticleShape::Cone, s.shapeAngle = 45;
  return s;
}

}  // namespace

void RegisterZombieAssets() {
  static bool done = false;
  if (done) return;
  // Callers may register again freely, as AddBloodEmitter does for each zombie it equips.
  done = true;
  for (const Voice& v : kVoices) AudioClips::Add(v.name, ClipRecipe{v.seconds, v.peak, v.make});
  ParticlePresets::Add("blood", Blood());
}

}  // namespace gh
