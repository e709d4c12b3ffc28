#pragma once
// The Audio service (an engine service: it outlives scenes) and its thin handles, AudioSource and
// AudioListener. The service owns every source's settings and a fixed set of voices; playback
// time advances at the start of each frame by the unscaled frame time (sound goes on while the
// game is frozen), and the device hears about positions, gains and the listener at the end of the
// frame. While the app is paused (the player left the game) every voice holds where it is; sounds
// played meanwhile wait for the return. Everything works with the null device: isPlaying lasts the clip's length / pitch.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace gh {

class AudioSource;
class AudioListener;

class Audio : public EngineService {
 public:
  // Voices playing at once; past this the oldest non-looping one is cut.
  static constexpr int kMaxVoices = 128;

  // The engine's audio: made on first use with the null device, and registered with the engine
  // (again after Engine::Reset).
  static Audio& Get();

  // nullptr installs the null device. Sounds already playing carry on (silent on the new device).
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }
  int playingVoices() const;
  const AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  void OnBeginFrame() override;
  void OnEndFrame() override;
  void OnAppPause(bool paused) override;
  bool paused() const { return paused_; }

  // ---- used by the handles
  struct SourceState {
    AudioSource* owner = nullptr;
    const AudioClip* clip = nullptr;
    float volume = 1, pitch = 1, spatialBlend = 0, minDistance = 1, maxDistance = 500;
    bool loop = false, mute = false;
    int mainVoice = -1;
    int oneShots = 0;
  };
  int CreateSource(AudioSource* owner);
  void DestroySource(int id);
  SourceState& source(int id) { return sources_[static_cast<std::size_t>(id)]; }
  const SourceState& source(int id) const { return sources_[static_cast<std::size_t>(id)]; }
  void Play(int id);
  void PlayOneShot(int id, const AudioClip& clip, float volumeScale);
  void Stop(int id);
  float PlaybackTime(int id) const;
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);

  Audio();
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

 private:
  struct Voice {
    int source = -1;  // -1: free
    const AudioClip* clip = nullptr;
    float position = 0;  // seconds into the clip
    float scale = 1;
    bool loop = false;
    bool oneShot = false;
    uint32_t serial = 0;
    int device = -1;
  };
  void EnsureRegistered();
  int TakeVoice();
  void StartVoice(int v, int source, const AudioClip& clip, bool loop, bool oneShot, float scale);
  void FreeVoice(int v);
  void PushVoice(const Voice& v);

  std::unique_ptr<AudioDevice> device_;
  std::vector<Voice> voices_;
  std::vector<SourceState> sources_;
  std::vector<int> freeSources_;
  std::vector<AudioListener*> listeners_;
  uint32_t serial_ = 0;
  bool paused_ = false;
};

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  // Plays the clip when the source becomes enabled and active.
  bool playOnAwake = false;

  const AudioClip* clip() const { return State().clip; }
  void SetClip(const AudioClip* c) { State().clip = c; }
  float volume() const { return State().volume; }
  void SetVolume(float v) { State().volume = Mathf::Clamp01(v); }
  // [Limit: -3..3] the rate is |pitch|; 0 holds the sound where it is.
  float pitch() const { return State().pitch; }
  void SetPitch(float p) { State().pitch = Mathf::Clamp(p, -3.0f, 3.0f); }
  bool loop() const { return State().loop; }
  void SetLoop(bool on) { State().loop = on; }
  // 0: heard flat; 1: placed at this object's position.
  float spatialBlend() const { return State().spatialBlend; }
  void SetSpatialBlend(float b) { State().spatialBlend = Mathf::Clamp01(b); }
  bool mute() const { return State().mute; }
  void SetMute(bool on) { State().mute = on; }
  float minDistance() const { return State().minDistance; }
  float maxDistance() const { return State().maxDistance; }
  void SetDistances(float minDistance, float maxDistance);

  // Plays clip from its start (restarting it); nothing when the source is off or has no clip.
  void Play();
  // Plays another clip once on top of whatever this source plays; volumeScale multiplies volume.
  void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
  // Stops the clip and every one-shot.
  void Stop();
  bool isPlaying() const;
  float time() const;  // seconds into clip

  void OnEnable() override;
  void OnDisable() override;

 private:
  Audio::SourceState& State();
  const Audio::SourceState& State() const;
  friend class Audio;
  Audio* audio_ = nullptr;
  int id_ = -1;
};

// Where the sound is heard from: one, on the main camera.
class AudioListener : public Component {
 public:
  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace gh
