#pragma once
// Action sounds: the sound hooks on the arms animator's states and the audio service that plays
// one-shot sounds from a ring of audio sources filled when the scene starts.
#include <array>
#include <cstdint>
#include <span>

#include "platform/anim/StateMachineBehaviour.h"
#include "platform/core/Object.h"

namespace gh {

class AudioClip;
class AudioSource;
class Animator;

enum class SoundType : int {
  GrenadeThrow = 0,
  Melee = 1,
  Holster = 2,
  Unholster = 3,
  Reload = 4,
  ReloadEmpty = 5,
  ReloadOpen = 6,
  ReloadInsert = 7,
  ReloadClose = 8,
  Fire = 9,
  FireEmpty = 10,
  BoltAction = 11,
};

// How a one-shot sound is played.
struct AudioSettings {
  bool automaticCleanup = true;  // the source goes back to the ring once the sound has finished
  float volume = 1;
  float spatialBlend = 0;
};

// The volume that marks a request whose spatialBlend carries the pitch (the reload sound follows
// the weapon's reload speed this way).
inline constexpr float kPitchFromSpatialBlendVolume = 0.999f;

// A weapon's action sounds. Getters may return nullptr (no sound).
class WeaponSounds {
 public:
  virtual ~WeaponSounds() = default;
  virtual const AudioClip* GetAudioClipHolster() const = 0;
  virtual const AudioClip* GetAudioClipUnholster() const = 0;
  virtual const AudioClip* GetAudioClipReload() const = 0;
  virtual const AudioClip* GetAudioClipReloadEmpty() const = 0;
  virtual const AudioClip* GetAudioClipReloadOpen() const = 0;
  virtual const AudioClip* GetAudioClipReloadInsert() const = 0;
  virtual const AudioClip* GetAudioClipReloadClose() const = 0;
  // Asked at every shot: a muzzle with several sounds picks one each time.
  virtual const AudioClip* GetAudioClipFire() = 0;
  virtual const AudioClip* GetAudioClipFireEmpty() const = 0;
  virtual const AudioClip* GetAudioClipBoltAction() const = 0;
};

// What the sound hooks need of the player character.
class CharacterSounds {
 public:
  virtual ~CharacterSounds() = default;
  virtual std::span<const AudioClip* const> GetAudioClipsGrenadeThrow() const = 0;
  virtual std::span<const AudioClip* const> GetAudioClipsMelee() const = 0;
  // The equipped weapon's sounds; nullptr without a weapon.
  virtual WeaponSounds* GetEquippedWeaponSounds() = 0;
};

// The clip a sound type names: a uniformly drawn entry of the character's list for the two
// character sounds, the weapon's getter for the rest; nullptr for a type outside the table.
const AudioClip* ChooseActionSound(SoundType type, CharacterSounds& character, WeaponSounds& weapon);

// The rig's audio service. Plays each one-shot on the next source of its ring, placed at the
// main camera. [Limit: ringSize 1..kMaxRing]
class AudioManagerService : public Component {
 public:
  static constexpr int kMaxRing = 128;
  int ringSize = 60;
  // Off when the scene's pooler fills the ring after its pools.
  bool fillOnStart = true;
  // The player, for the sound hooks that reach the service through the arms' rig.
  CharacterSounds* character = nullptr;

  void PlayOneShot(const AudioClip* clip, const AudioSettings& settings);
  // The same, placed at a point in the world instead of at the main camera.
  void PlayOneShotAt(const AudioClip* clip, const AudioSettings& settings, Vec3 where);
  // The same after `delay` seconds of game time. When more requests wait than the ring holds,
  // the new one plays at once rather than being lost.
  void PlayOneShotDelayed(const AudioClip* clip, const AudioSettings& settings, float delay);

  // The next source of the ring, wrapping (the first call gives the first source), in use or not.
  AudioSource* GetAudio();
  // Stops the source and deactivates its object.
  void ReleaseAudioSource(AudioSource* source);

  int ringCount() const { return count_; }
  AudioSource* ringSource(int i) const { return ring_[static_cast<std::size_t>(i)]; }
  int pendingCount() const { return pendingCount_; }

  // Makes the ring's sources (the first call only); the scene's pooler calls it after its pools.
  void Fill();

  void OnStart() override;
  void OnUpdate() override;

 private:
  struct Pending {
    const AudioClip* clip = nullptr;
    AudioSettings settings;
    float remaining = 0;
  };
  std::array<AudioSource*, kMaxRing> ring_{};
  std::array<bool, kMaxRing> cleanup_{};
  std::array<Pending, kMaxRing> pending_{};
  int count_ = 0;
  int loopId_ = -1;
  int pendingCount_ = 0;
};

// On an arms animator state: entering the state plays the equipped weapon's (or the
// character's) sound of `soundType` after `delay`, through the rig's audio service. The rig is
// the AnimationEventReceiver on the animator's object.
class PlaySoundCharacterBehaviour : public StateMachineBehaviour {
 public:
  PlaySoundCharacterBehaviour() = default;
  PlaySoundCharacterBehaviour(SoundType type, float delaySeconds) : soundType(type), delay(delaySeconds) {}
  SoundType soundType = SoundType::Fire;
  float delay = 0;
  AudioSettings audioSettings;

  void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override;
};

}  // namespace gh
