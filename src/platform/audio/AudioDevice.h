#pragma once
// The sound output behind the Audio service. The service keeps all timing (what plays, until when)
// on its own, from the frame loop's unscaled time, so headless and windowed runs report the same
// isPlaying; it also works out every gain (volume, distance falloff, the mix's ducking) and which
// sounds get one of the few real voices. A device only makes the sound. Voices are created once
// when the device is installed.
#include <vector>

#include "platform/core/Math.h"

namespace gh {

class AudioClip;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // A channel that plays one clip at a time; -1 when the device has no more (that voice is silent).
  virtual int CreateVoice() = 0;
  virtual void DestroyVoice(int voice) = 0;
  // The clip outlives the device; a device may upload its samples the first time it sees it.
  virtual void SetClip(int voice, const AudioClip& clip) = 0;
  // [Limit: 0..1] the final gain: distance falloff and the mix's ducking are already in it.
  virtual void SetGain(int voice, float gain) = 0;
  virtual void SetPitch(int voice, float pitch) = 0;  // playback rate [Limit: 0..3]
  virtual void SetLoop(int voice, bool loop) = 0;
  // Where the sound comes from, for direction only (the gain carries the distance). spatialBlend 0:
  // heard flat, position unused; 1: from position; between: spread between the two.
  virtual void SetSpatial(int voice, Vec3 position, float spatialBlend) = 0;
  // From `seconds` into its clip (a sound that was virtual picks up where its clock is).
  virtual void Play(int voice, float seconds) = 0;
  virtual void Stop(int voice) = 0;
  // Holds every playing voice where it is, and lets them go on.
  virtual void SetPaused(bool paused) = 0;
  virtual void SetListener(Vec3 position, Quat rotation) = 0;
  // Once per frame, after the frame's changes.
  virtual void EndFrame() {}
};

// Headless and tests: no sound, nothing to fail. It keeps what it was told per voice, so tests
// can read what would have been heard.
class NullAudioDevice final : public AudioDevice {
 public:
  struct Voice {
    const AudioClip* clip = nullptr;
    float gain = 0, pitch = 1, spatialBlend = 0, startedAt = 0;
    Vec3 position{0};
    bool loop = false, playing = false;
  };
  const char* name() const override { return "null"; }
  int CreateVoice() override {
    voices_.emplace_back();
    return static_cast<int>(voices_.size() - 1);
  }
  void DestroyVoice(int v) override { At(v) = Voice{}; }
  void SetClip(int v, const AudioClip& clip) override { At(v).clip = &clip; }
  void SetGain(int v, float gain) override { At(v).gain = gain; }
  void SetPitch(int v, float pitch) override { At(v).pitch = pitch; }
  void SetLoop(int v, bool loop) override { At(v).loop = loop; }
  void SetSpatial(int v, Vec3 position, float blend) override {
    At(v).position = position;
    At(v).spatialBlend = blend;
  }
  void Play(int v, float seconds) override {
    At(v).playing = true;
    At(v).startedAt = seconds;
  }
  void Stop(int v) override { At(v).playing = false; }
  void SetPaused(bool on) override { paused_ = on; }
  void SetListener(Vec3, Quat) override {}

  const std::vector<Voice>& voices() const { return voices_; }
  bool paused() const { return paused_; }
  int playing() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.playing ? 1 : 0;
    return n;
  }
  // The voice playing this clip (the first), or nullptr.
  const Voice* Find(const AudioClip* clip) const {
    for (const Voice& v : voices_)
      if (v.playing && v.clip == clip) return &v;
    return nullptr;
  }

 private:
  Voice& At(int v) { return voices_[static_cast<std::size_t>(v)]; }
  std::vector<Voice> voices_;
  bool paused_ = false;
};

}  // namespace gh
