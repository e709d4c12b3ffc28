#pragma once
// The sound output behind the Audio service. The service keeps all timing (what plays, until when)
// on its own, from the frame loop's unscaled time, so headless and windowed runs report the same
// isPlaying; a device only makes the sound. Voices are created once when the device is installed.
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
  virtual void SetGain(int voice, float gain) = 0;    // [Limit: 0..1] volume x one-shot scale, 0 when muted
  virtual void SetPitch(int voice, float pitch) = 0;  // playback rate [Limit: 0..3]
  virtual void SetLoop(int voice, bool loop) = 0;
  // spatialBlend 0: heard flat (position unused); 1: fully placed at position, fading between the distances.
  virtual void SetSpatial(int voice, Vec3 position, float spatialBlend, float minDistance, float maxDistance) = 0;
  virtual void Play(int voice) = 0;  // from the start of its clip
  virtual void Stop(int voice) = 0;
  // Holds a playing voice where it is; Resume carries on from there (or starts a voice that was
  // given its clip but not played yet).
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  virtual void SetListener(Vec3 position, Quat rotation) = 0;
  // Once per frame, after the frame's changes.
  virtual void EndFrame() {}
};

// Headless and tests: no sound, nothing to fail.
class NullAudioDevice final : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
  int CreateVoice() override { return next_++; }
  void DestroyVoice(int) override {}
  void SetClip(int, const AudioClip&) override {}
  void SetGain(int, float) override {}
  void SetPitch(int, float) override {}
  void SetLoop(int, bool) override {}
  void SetSpatial(int, Vec3, float, float, float) override {}
  void Play(int) override {}
  void Stop(int) override {}
  void Pause(int) override {}
  void Resume(int) override {}
  void SetListener(Vec3, Quat) override {}

 private:
  int next_ = 0;
};

}  // namespace gh
