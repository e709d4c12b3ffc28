#pragma once
// Sound clips. The game ships no sound files: every clip is synthesised by code from fixed seeds
// (the same samples on every run, and the game's own random source is never touched).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

struct AudioClipLibrary;
namespace synth {
class Synth;
}

// Mono 16-bit PCM.
class AudioClip {
 public:
  static constexpr int kFrequency = 44100;
  AudioClip(std::string name, std::vector<int16_t> samples, int frequency = kFrequency);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  float length() const { return static_cast<float>(count_) / static_cast<float>(frequency_); }
  int samples() const { return count_; }
  int frequency() const { return frequency_; }
  int channels() const { return 1; }
  // A library clip may still be in the making: these make it on the spot if it is not there yet.
  const std::vector<int16_t>& data() const {
    Need();
    return samples_;
  }
  float peak() const {  // 0..1
    Need();
    return peak_;
  }
  float rms() const {  // 0..1
    Need();
    return rms_;
  }
  // The samples are there (always, for a clip made from samples).
  bool ready() const { return ready_.load(std::memory_order_acquire); }

 private:
  friend struct AudioClipLibrary;
  // A library clip whose samples come later; its length is known from its recipe.
  AudioClip(std::string name, int samples, int job);
  void Need() const {
    if (!ready()) Make();
  }
  void Make() const;
  void Publish(std::vector<int16_t> samples);

  std::string name_;
  std::vector<int16_t> samples_;
  int count_ = 0;
  int frequency_ = kFrequency;
  int job_ = -1;
  float peak_ = 0, rms_ = 0;
  std::atomic<bool> ready_{false};
};

// How a game folder's clip is made (the synthesiser is in platform/audio/ClipSynth.h). The maker
// runs on the library's worker thread or on the frame thread, so it touches nothing but the Synth.
using ClipMaker = void (*)(synth::Synth&);
struct ClipRecipe {
  float seconds = 0;  // [Limit: > 0, <= 60] length before a loop folds
  float peak = 1;     // [Limit: > 0, <= 1] the loudest sample after normalising
  ClipMaker make = nullptr;
  float loop = 0;  // > 0: a seamless loop of this many seconds; the rest of `seconds` folds onto its start
};

// The clip library. The platform's own clips, by name (all lower case):
//   weapons   rocket_launch grenade_launch dry_click reload reload_empty reload_open reload_insert
//             reload_close bolt_action holster unholster melee grenade_throw bullet_casing
//   blasts    explosion_big explosion_small
//   boss      boss_scream boss_impact boss_dark_impact boss_horror_spawn boss_crystals_rise laser_beam
//             crystal_rise crystal_shatter
//   world     door_open door_close earthquake meteor mine_plant mine_arm impact_flesh impact_concrete
//             impact_metal
//   ui        click purchase refusal countdown terminator_charge
//   steps     footstep_sand_1..4 footstep_concrete_1..4 footstep_metal_1..4 footstep_wood_1..4
//   arena     gate_slide wave_horn
//   player    hit kill damage_grunt_1..3 death_sting heartbeat
//   mood      ambience_wind music_title
// heartbeat, ambience_wind and music_title are loops: their ends meet without a seam.
// Game folders add their own (gunshots, zombie voices) with Add; they are made the same way.
class AudioClips {
 public:
  // The clip of a name, at once; the pointer stays valid for the run. Its samples are synthesised
  // on a background thread in the order of the requests, or by the first caller that needs them
  // before that thread gets to them (the same samples either way). Unknown names: nullptr and one
  // warning per name. Call from the frame thread.
  static const AudioClip* Get(std::string_view name);
  // The platform's names, then the added ones in the order they were added.
  static const std::vector<std::string>& Names();
  // Registers a clip made by `recipe` when it is asked for, seeded by its name like the platform's.
  // False (and one warning) for a taken name or a recipe out of its limits. Call from the frame thread.
  static bool Add(std::string name, ClipRecipe recipe);
  // Makes every clip asked for so far that the background thread has not made yet, on the caller.
  // For tests and benchmarks that count a frame's allocations: a clip made at its first use is
  // made on the frame thread, which a loaded machine's idle-priority worker can leave to it.
  static void MakePending();
  // Synthesises one clip afresh (nullptr for an unknown name).
  static std::unique_ptr<AudioClip> Synthesize(std::string_view name);
};

}  // namespace gh
