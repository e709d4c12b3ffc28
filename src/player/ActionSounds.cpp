/*
 * Turns the entry into an animator state into a sound. The state hook finds the rig's audio
 * service, has ChooseActionSound pick a clip and passes it on with a delay; the service plays it
 * at once or keeps it in a waiting list that OnUpdate counts down. Each sound takes the next
 * source of a fixed ring, so a busy source is reused instead of a new one being made. loopId_ ties
 * GetAudio to PlayOneShotAt: it holds the slot handed out last.
 */
#include "player/ActionSounds.h"

#include <string>

#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "player/CharacterAnimationEvents.h"

namespace gh {

const AudioClip* ChooseActionSound(SoundType type, CharacterSounds& c, WeaponSounds& w) {
  auto pick = [](std::span<const AudioClip* const> list) -> const AudioClip* {
    if (list.empty()) return nullptr;
    // Relies on Range leaving out its upper bound: three clips ask for Range(0, 3) and expect 0, 1
    // or 2.
    return list[static_cast<std::size_t>(Random::Range(0, static_cast<int>(list.size())))];
  };
  switch (type) {
    case SoundType::GrenadeThrow: return pick(c.GetAudioClipsGrenadeThrow());
    case SoundType::Melee: return pick(c.GetAudioClipsMelee());
    case SoundType::Holster: return w.GetAudioClipHolster();
    case SoundType::Unholster: return w.GetAudioClipUnholster();
    case SoundType::Reload: return w.GetAudioClipReload();
    case SoundType::ReloadEmpty: return w.GetAudioClipReloadEmpty();
    case SoundType::ReloadOpen: return w.GetAudioClipReloadOpen();
    case SoundType::ReloadInsert: return w.GetAudioClipReloadInsert();
    case SoundType::ReloadClose: return w.GetAudioClipReloadClose();
    case SoundType::Fire: return w.GetAudioClipFire();
    case SoundType::FireEmpty: return w.GetAudioClipFireEmpty();
    case SoundType::BoltAction: return w.GetAudioClipBoltAction();
  }
  return nullptr;
}

// ---------------------------------------------------------------- audio service

void AudioManagerService::OnStart() {
  if (fillOnStart) Fill();
}

void AudioManagerService::Fill() {
  if (count_ > 0) return;
  Scene& s = object()->scene();
  // A ringSize of 0 gives one source and 200 gives 128. GetAudio takes a remainder by count_, so
  // the ring must never be empty.
  const int n = ringSize < 1 ? 1 : (ringSize > kMaxRing ? kMaxRing : ringSize);
  for (int i = 0; i < n; ++i) {
    SceneObject* o = s.CreateObject("OneShot" + std::to_string(i), object());
    auto* src = o->AddComponent<AudioSource>();
    o->SetActive(false);
    ring_[static_cast<std::size_t>(i)] = src;
  }
  count_ = n;
}

AudioSource* AudioManagerService::GetAudio() {
  if (count_ == 0) Fill();
  // From the initial -1 the first call gives slot 0; with 60 sources, slot 59 is followed by (59 +
  // 1) % 60 = 0.
  loopId_ = (loopId_ + 1) % count_;
  return ring_[static_cast<std::size_t>(loopId_)];
}

void AudioManagerService::ReleaseAudioSource(AudioSource* source) {
  if (!source) return;
  source->Stop();
  source->object()->SetActive(false);
}

void AudioManagerService::PlayOneShot(const AudioClip* clip, const AudioSettings& settings) {
  if (!clip) return;
  Camera* cam = Camera::main();
  PlayOneShotAt(clip, settings, cam ? cam->transform().position() : transform().position());
}

void AudioManagerService::PlayOneShotAt(const AudioClip* clip, const AudioSettings& settings, Vec3 where) {
  if (!clip) return;
  AudioSource* src = GetAudio();
  // Must come after GetAudio, which moves loopId_ to the slot of src; any earlier, the flag would
  // land on the previous sound's slot.
  cleanup_[static_cast<std::size_t>(loopId_)] = settings.automaticCleanup;
  src->transform().SetPosition(where);
  src->object()->SetActive(true);
  src->SetVolume(settings.volume);
  src->SetSpatialBlend(settings.spatialBlend);
  // The marked volume carries a pitch in spatialBlend. Every other request plays at pitch 1: a
  // ring slot that last played a sped-up reload must not speed up the next shot it plays.
  const bool pitched = settings.volume == kPitchFromSpatialBlendVolume && settings.spatialBlend != 0;
  src->SetPitch(pitched ? settings.spatialBlend : 1.0f);
  src->SetLoop(false);
  src->SetClip(clip);
  src->Play();
}

void AudioManagerService::PlayOneShotDelayed(const AudioClip* clip, const AudioSettings& settings, float delay) {
  if (!clip) return;
  // The negated test also sends a NaN delay down the immediate path. Before the ring is filled
  // count_ is 0, so the request plays at once and GetAudio fills the ring.
  if (!(delay > 0) || pendingCount_ >= count_ || pendingCount_ >= kMaxRing) {
    PlayOneShot(clip, settings);
    return;
  }
  pending_[static_cast<std::size_t>(pendingCount_++)] = {clip, settings, delay};
}

void AudioManagerService::OnUpdate() {
  const float dt = Time::deltaTime();
  for (int i = 0; i < pendingCount_;) {
    Pending& p = pending_[static_cast<std::size_t>(i)];
    p.remaining -= dt;
    if (p.remaining > 0) {
      ++i;
      continue;
    }
    // Copied because p refers to the slot that the last entry now overwrites. i stays put, so the
    // entry moved in is counted down in this same pass.
    const Pending due = p;
    pending_[static_cast<std::size_t>(i)] = pending_[static_cast<std::size_t>(--pendingCount_)];
    PlayOneShot(due.clip, due.settings);
  }
  for (int i = 0; i < count_; ++i) {
    AudioSource* src = ring_[static_cast<std::size_t>(i)];
    // The active check keeps a source that was already released from being released again every
    // frame.
    if (cleanup_[static_cast<std::size_t>(i)] && src->object()->activeSelf() && !src->isPlaying())
      ReleaseAudioSource(src);
  }
}

// ---------------------------------------------------------------- state hook

void PlaySoundCharacterBehaviour::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  auto* rig = animator.object()->GetComponent<AnimationEventReceiver>();
  if (!rig || !rig->audio) return;
  CharacterSounds* character = rig->audio->character;
  if (!character) return;
  // The weapon is required even for the grenade and melee sounds, since ChooseActionSound takes
  // both by reference.
  WeaponSounds* weapon = character->GetEquippedWeaponSounds();
  if (!weapon) return;
  const AudioClip* clip = ChooseActionSound(soundType, *character, *weapon);
  rig->audio->PlayOneShotDelayed(clip, audioSettings, delay);
}

}  // namespace gh
