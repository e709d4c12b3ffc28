#pragma once
// The Audio service (an engine service: it outlives scenes) and its thin handles, AudioSource and
// AudioListener. The service owns every source's settings and a fixed set of playing sounds;
// playback time advances at the start of each frame by the unscaled frame time (sound goes on while
// the game is frozen). At the end of the frame it works out what each sound is heard at (volume,
// distance falloff from the listener, the mix's ducking) and gives the few real voices of the device
// to the most important and loudest; the rest are virtual: silent, but their clocks run, so
// isPlaying and time() hold and they pick up mid-clip when they get a voice again. Everything works
// with the null device: isPlaying lasts the clip's length / pitch.
#include <array>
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
  // Sounds at once, heard or virtual; past this the oldest non-looping one is cut. A cut sound's
  // source still counts as playing until the sound would have ended, silent and without a slot,
  // so that whoever waits for it to end waits as long as if it had played.
  static constexpr int kMaxPlaying = 256;  // [Limit: a multiple of 64]
  // Sounds mixed at once: a crowd stays a crowd of separate voices rather than one smeared drone,
  // and the mix cannot pile up without bound.
  static constexpr int kRealVoices = 32;
  // Level the mix is kept under (estimated RMS of the sum of the heard voices) by ducking the
  // master gain; the peaks above it are left to the device's limiter.
  static constexpr float kMixTarget = 0.25f;
  // Seconds the master gain takes to come back (by 63%) after a loud moment; it ducks at once.
  static constexpr float kDuckRelease = 0.6f;
  // 0 most important .. 256 least; ties go to the louder sound.
  static constexpr int kDefaultPriority = 128;

  // Gain of a fully placed sound at `distance` from the listener: 1 up to minDistance, falling as
  // an inverse of the distance, lowered so that it reaches silence at maxDistance.
  static float Falloff(float distance, float minDistance, float maxDistance);

  // nullptr installs the null device. Sounds already playing carry on (on the new device from the
  // end of the frame).
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }
  int playingVoices() const;  // heard or virtual
  int realVoices() const;     // holding a voice of the device
  float masterGain() const { return master_; }
  const AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

  // App pause: every playing sound holds where it is (its clock stops too) and goes on when
  // unpaused; sounds started meanwhile wait for it. They still count as playing.
  void SetPaused(bool paused);
  // Leaving the game (window focus lost, minimised, `app_pause on`) holds every sound.
  void OnAppPause(bool paused) override { SetPaused(paused); }
  bool paused() const { return paused_; }

  void OnBeginFrame() override;
  void OnEndFrame() override;

  Audio();
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

 private:
  // Made on first use with the null device, and registered with the engine (again after
  // Engine::Reset).
  friend class EngineServices;

  // ---- the handles' side
  friend class AudioSource;
  friend class AudioListener;
  struct SourceState {
    AudioSource* owner = nullptr;
    const AudioClip* clip = nullptr;
    float volume = 1, pitch = 1, spatialBlend = 0, minDistance = 2, maxDistance = 25;
    int priority = kDefaultPriority;
    bool loop = false, mute = false;
    int mainVoice = -1;
    int oneShots = 0;
    // Left of the sounds cut from it (clip seconds at its pitch); -1 in held_ while none.
    float heldLeft = 0, heldLength = 0;
    bool heldMain = false;  // the cut sound was its clip (so time() counts on)
    int heldIndex = -1;
  };
  int CreateSource(AudioSource* owner);
  void DestroySource(int id);
  SourceState& source(int id) { return sources_[static_cast<std::size_t>(id)]; }
  const SourceState& source(int id) const { return sources_[static_cast<std::size_t>(id)]; }
  void Play(int id);
  void PlayOneShot(int id, const AudioClip& clip, float volumeScale);
  void Stop(int id);
  float PlaybackTime(int id) const;
  // Volume x falloff from where the listener is now x the master gain; 0 when muted.
  float HeardGain(int id) const;
  // Playing, but none of its sounds holds a voice of the device.
  bool IsVirtual(int id) const;
  void AddListener(AudioListener* l);
  void RemoveListener(AudioListener* l);

  struct Voice {
    int source = -1;  // -1: free
    const AudioClip* clip = nullptr;
    float position = 0;  // seconds into the clip
    float scale = 1;
    float gain = 0;  // as heard, before the master gain; worked out at the end of each frame
    bool loop = false;
    bool oneShot = false;
    bool wanted = false, starting = false;
    uint32_t serial = 0;
    int real = -1;  // index into deviceVoices_ while heard; -1 while virtual
  };
  void EnsureRegistered();
  int TakeVoice();
  void StartVoice(int v, int source, const AudioClip& clip, bool loop, bool oneShot, float scale);
  void FreeVoice(int v);
  // Cuts a busy voice for a new sound: its source stays playing for what the sound had left.
  void CutVoice(int v);
  void ReleaseHeld(int source);
  void ReleaseReal(Voice& v);
  void CreateDeviceVoices();
  Vec3 ListenerPosition() const;
  float BaseGain(const SourceState& s, float scale, Vec3 listener) const;
  void AssignRealVoices();
  void UpdateMaster(float dt);

  std::unique_ptr<AudioDevice> device_;
  std::vector<Voice> voices_;
  std::vector<int> deviceVoices_;  // device ids; -1 where the device had no more
  std::vector<int> realOwner_;     // which of voices_ holds each device voice; -1 free
  std::vector<int> order_;         // scratch for the ranking, filled once
  std::vector<SourceState> sources_;
  std::vector<int> freeSources_;
  std::vector<int> held_;  // sources with a cut sound's time still running
  std::vector<AudioListener*> listeners_;
  uint32_t serial_ = 0;
  // Which voices are free (a set bit), so that a sound takes the lowest free one without a scan.
  std::array<uint64_t, kMaxPlaying / 64> freeVoices_;
  // Non-looping voices in the order they started (index, serial): the front one still playing
  // with that serial is the oldest, the one a new sound takes when every voice is busy. Entries
  // of voices freed or started again since are skipped, and dropped when the ring fills.
  struct Started {
    int voice;
    uint32_t serial;
  };
  std::vector<Started> started_;  // a ring of 2 * kMaxPlaying
  std::size_t startedHead_ = 0, startedCount_ = 0;
  bool StillStarted(const Started& e) const;
  void PushStarted(int voice, uint32_t serial);
  float master_ = 1;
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
  // Where a placed sound starts to fade and where it falls silent (default 2 m and 25 m).
  void SetDistances(float minDistance, float maxDistance);
  // Which sounds keep a real voice when more play than there are: lower first (0..256, default
  // 128), then the louder as heard. Music and interface sounds want a low number.
  int priority() const { return State().priority; }
  void SetPriority(int p) { State().priority = p < 0 ? 0 : (p > 256 ? 256 : p); }

  // Plays clip from its start (restarting it); nothing when the source is off or has no clip.
  void Play();
  // Plays another clip once on top of whatever this source plays; volumeScale multiplies volume.
  void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
  // Stops the clip and every one-shot.
  void Stop();
  bool isPlaying() const;
  float time() const;  // seconds into clip
  // What it is heard at now (volume, falloff from the listener, the mix's ducking).
  float heardVolume() const;
  // Playing but silent for now: too far, or outranked by the sounds holding the real voices.
  bool isVirtual() const;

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
  // The player's volume over everything heard, for the whole run. [Limit: 0..1]
  static void SetVolume(float v);
  static float volume();
  ~AudioListener() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace gh
