/*
 * Plays the game's voices as OpenAL sources. A voice number is an index into the source list, and
 * calls with a number that is out of range or destroyed do nothing. Clip samples are uploaded on
 * first use into a buffer that later voices share. The factory opens the device and makes its
 * context current before constructing the object, because the constructor already issues OpenAL
 * calls.
 */
#include "platform/render/OpenAlDevice.h"

#include <al.h>
#include <alc.h>

#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace gh {
namespace {

// OpenAL is right-handed (-Z forward); our +Z forward is its -Z.
ALfloat Flip(float z) { return -z; }

class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  }
  ~OpenAlDevice() override {
    // Sources go before buffers, since OpenAL refuses to delete a buffer that a source still
    // holds. The context is then released before it is destroyed, and the device closes last.
    for (ALuint s : sources_)
      if (s) {
        alSourceStop(s);
        alDeleteSources(1, &s);
      }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  const char* name() const override { return "openal"; }

  int CreateVoice() override {
    ALuint s = 0;
    // Clears any earlier error, so that the check below sees only the outcome of alGenSources.
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || !s) return -1;
    sources_.push_back(s);
    return static_cast<int>(sources_.size() - 1);
  }
  void DestroyVoice(int voice) override {
    // The slot is zeroed rather than erased, which keeps the numbers of the other voices valid.
    if (ALuint* s = At(voice)) {
      alSourceStop(*s);
      alDeleteSources(1, s);
      *s = 0;
    }
  }
  void SetClip(int voice, const AudioClip& clip) override {
    ALuint* s = At(voice);
    if (!s) return;
    ALuint& buffer = buffers_[&clip];
    if (!buffer) {
      alGenBuffers(1, &buffer);
      const auto& data = clip.data();
      alBufferData(buffer, AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size() * sizeof(int16_t)),
                   clip.frequency());
    }
    // OpenAL rejects a new buffer on a source that is playing or paused, hence the stop first.
    alSourceStop(*s);
    alSourcei(*s, AL_BUFFER, static_cast<ALint>(buffer));
  }
  void SetGain(int voice, float gain) override {
    if (ALuint* s = At(voice)) alSourcef(*s, AL_GAIN, gain);
  }
  void SetPitch(int voice, float pitch) override {
    // OpenAL refuses a pitch of 0; a near-zero rate is as good as stopped.
    if (ALuint* s = At(voice)) alSourcef(*s, AL_PITCH, pitch > 0.01f ? pitch : 0.01f);
  }
  void SetLoop(int voice, bool loop) override {
    if (ALuint* s = At(voice)) alSourcei(*s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  void SetSpatial(int voice, Vec3 p, float spatialBlend, float minDistance, float maxDistance) override {
    ALuint* s = At(voice);
    if (!s) return;
    // A flat sound sits on the listener itself: relative position zero, and no rolloff.
    if (spatialBlend <= 0) {
      alSourcei(*s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(*s, AL_POSITION, 0, 0, 0);
      alSourcef(*s, AL_ROLLOFF_FACTOR, 0);
      return;
    }
    alSourcei(*s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(*s, AL_POSITION, p.x, p.y, Flip(p.z));
    alSourcef(*s, AL_REFERENCE_DISTANCE, minDistance > 0 ? minDistance : 1);
    // The linear model divides by the span between the two distances: with 1 and 11, a source 6
    // away plays at 1 - 5/10 = 0.5 at full blend and at 0.75 with a blend of 0.5. A maximum not
    // above the minimum is moved out, so 5 and 5 become 5 and 6.
    alSourcef(*s, AL_MAX_DISTANCE, maxDistance > minDistance ? maxDistance : minDistance + 1);
    // A partial blend fades less with distance.
    alSourcef(*s, AL_ROLLOFF_FACTOR, spatialBlend < 1 ? spatialBlend : 1);
  }
  void Play(int voice) override {
    if (ALuint* s = At(voice)) {
      // Without the stop, a paused source would carry on from where it was instead of starting
      // over.
      alSourceStop(*s);
      alSourcePlay(*s);
    }
  }
  void Stop(int voice) override {
    if (ALuint* s = At(voice)) alSourceStop(*s);
  }
  void Pause(int voice) override {
    if (ALuint* s = At(voice)) alSourcePause(*s);
  }
  void Resume(int voice) override {
    if (ALuint* s = At(voice)) alSourcePlay(*s);  // paused: carries on; initial: starts
  }
  void SetListener(Vec3 p, Quat r) override {
    alListener3f(AL_POSITION, p.x, p.y, Flip(p.z));
    const Vec3 f = r * kForward, u = r * kUp;
    // OpenAL takes the forward vector followed by up, with z mirrored as for positions.
    const ALfloat orientation[6] = {f.x, f.y, Flip(f.z), u.x, u.y, Flip(u.z)};
    alListenerfv(AL_ORIENTATION, orientation);
  }

 private:
  // The pointer goes into sources_, so it must not be kept across CreateVoice, which may move the
  // storage.
  ALuint* At(int voice) {
    if (voice < 0 || voice >= static_cast<int>(sources_.size()) || !sources_[static_cast<std::size_t>(voice)]) return nullptr;
    return &sources_[static_cast<std::size_t>(voice)];
  }
  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<ALuint> sources_;
  std::unordered_map<const AudioClip*, ALuint> buffers_;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateOpenAlDevice(std::string* error) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    if (error) *error = "no sound output device";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    // The context can exist and still fail to become current, so it is freed here before the
    // device; on success both belong to the new object.
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    if (error) *error = "cannot start OpenAL on the sound device";
    return nullptr;
  }
  return std::make_unique<OpenAlDevice>(device, context);
}

}  // namespace gh
