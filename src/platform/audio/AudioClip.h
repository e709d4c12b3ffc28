#pragma once
// Sound clips. The game ships no sound files: every clip is synthesised by code the first time it
// is asked for (scene builders do that at scene start), from fixed seeds (the same samples on every run, and the game's own random
// source is never touched).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

// Mono 16-bit PCM.
class AudioClip {
 public:
  static constexpr int kFrequency = 44100;
  AudioClip(std::string name, std::vector<int16_t> samples, int frequency = kFrequency);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(frequency_); }
  int samples() const { return static_cast<int>(samples_.size()); }
  int frequency() const { return frequency_; }
  int channels() const { return 1; }
  const std::vector<int16_t>& data() const { return samples_; }
  float peak() const { return peak_; }  // 0..1
  float rms() const { return rms_; }    // 0..1

 private:
  std::string name_;
  std::vector<int16_t> samples_;
  int frequency_;
  float peak_ = 0, rms_ = 0;
};

// The clip library. Names (all lower case):
//   weapons   gunshot_pistol gunshot_rifle gunshot_smg gunshot_shotgun gunshot_sniper gunshot_silenced
//             rocket_launch grenade_launch dry_click reload reload_empty reload_open reload_insert
//             reload_close bolt_action holster unholster melee grenade_throw bullet_casing
//   blasts    explosion_big explosion_small
//   zombies   zombie_growl_1..4 zombie_scream_quiet_1..3 zombie_scream_loud zombie_grunt_1..3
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
class AudioClips {
 public:
  // Built once, on the first request of each name; the pointer stays valid for the run.
  // Unknown names: nullptr and one warning per name.
  static const AudioClip* Get(std::string_view name);
  static const std::vector<std::string>& Names();
  // Synthesises one clip afresh (nullptr for an unknown name).
  static std::unique_ptr<AudioClip> Synthesize(std::string_view name);
};

}  // namespace gh
