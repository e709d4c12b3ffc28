#include "platform/window/OpenAlDevice.h"

#include <al.h>
#include <alc.h>
#include <alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace gh {
namespace {

// OpenAL is right-handed (-Z forward); our +Z forward is its -Z.
ALfloat Flip(float z) { return -z; }

class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    // The service works out the distance falloff itself (so headless runs report the same gains);
    // OpenAL only places the sound around the listener.
    alDistanceModel(AL_NONE);
    radius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS") == AL_TRUE;
    sources_.reserve(Audio::kRealVoices);
    paused_.reserve(Audio::kRealVoices);
  }
  ~OpenAlDevice() override {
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
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || !s) return -1;
    sources_.push_back(s);
    return static_cast<int>(sources_.size() - 1);
  }
  void DestroyVoice(int voice) override {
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
  void SetSpatial(int voice, Vec3 p, float spatialBlend) override {
    ALuint* s = At(voice);
    if (!s) return;
    if (spatialBlend <= 0) {
      alSourcei(*s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(*s, AL_POSITION, 0, 0, 0);
      return;
    }
    alSourcei(*s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(*s, AL_POSITION, p.x, p.y, Flip(p.z));
    // A partial blend spreads the sound around the listener: a source as wide as it is far away
    // is heard from everywhere.
    if (radius_) alSourcef(*s, AL_SOURCE_RADIUS, spatialBlend < 1 ? V3::Distance(p, listener_) * (1 - spatialBlend) : 0.0f);
  }
  void Play(int voice, float seconds) override {
    if (ALuint* s = At(voice)) {
      alSourceStop(*s);
      alSourcef(*s, AL_SEC_OFFSET, seconds > 0 ? seconds : 0.0f);
      alSourcePlay(*s);
    }
  }
  void Stop(int voice) override {
    if (ALuint* s = At(voice)) alSourceStop(*s);
  }
  void SetPaused(bool on) override {
    if (on) {
      paused_.clear();
      for (ALuint s : sources_) {
        ALint state = 0;
        if (s) alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
          alSourcePause(s);
          paused_.push_back(s);
        }
      }
      return;
    }
    // Only what this pause held and nothing has stopped since.
    for (ALuint s : paused_) {
      ALint state = 0;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      if (state == AL_PAUSED) alSourcePlay(s);
    }
    paused_.clear();
  }
  void SetListener(Vec3 p, Quat r) override {
    listener_ = p;
    alListener3f(AL_POSITION, p.x, p.y, Flip(p.z));
    const Vec3 f = r * kForward, u = r * kUp;
    const ALfloat orientation[6] = {f.x, f.y, Flip(f.z), u.x, u.y, Flip(u.z)};
    alListenerfv(AL_ORIENTATION, orientation);
  }

 private:
  ALuint* At(int voice) {
    if (voice < 0 || voice >= static_cast<int>(sources_.size()) || !sources_[static_cast<std::size_t>(voice)]) return nullptr;
    return &sources_[static_cast<std::size_t>(voice)];
  }
  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<ALuint> sources_;
  std::vector<ALuint> paused_;
  std::unordered_map<const AudioClip*, ALuint> buffers_;
  Vec3 listener_{0};
  bool radius_ = false;
};

// Asked before we set it ourselves.
bool OpenAlLogWanted() {
  static const bool wanted = std::getenv("ALSOFT_LOGLEVEL") != nullptr;
  return wanted;
}

// Keeps stderr for our own lines while the sound library looks for a device: OpenAL Soft and the
// ALSA library both print their failures there. Someone who asked OpenAL for its log keeps it.
class QuietStderr {
 public:
  QuietStderr() {
    if (OpenAlLogWanted()) return;
    setenv("ALSOFT_LOGLEVEL", "0", 1);  // read once, when OpenAL starts up
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      saved_ = -1;
    }
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateOpenAlDevice(std::string* error) {
  QuietStderr quiet;
  ALCdevice* device = alcOpenDevice(nullptr);
  // OpenAL Soft's own null output opens as a device named "No Output": no sound either.
  const ALCchar* name = device ? alcGetString(device, ALC_ALL_DEVICES_SPECIFIER) : nullptr;
  if (!device || (name && std::strcmp(name, "No Output") == 0)) {
    if (device) alcCloseDevice(device);
    if (error) *error = "no sound output device";
    return nullptr;
  }
  // A hard limiter on the mix, where the library has one: peaks the ducking misses are squashed
  // instead of clipped.
  const ALCint limiter[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
  const bool hasLimiter = alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE;
  ALCcontext* context = alcCreateContext(device, hasLimiter ? limiter : nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    if (error) *error = "cannot start OpenAL on the sound device";
    return nullptr;
  }
  return std::make_unique<OpenAlDevice>(device, context);
}

bool InstallOpenAlDevice() {
  std::string why;
  if (auto device = CreateOpenAlDevice(&why)) {
    Engine::services().audio().SetDevice(std::move(device));
    return true;
  }
  // Said on stderr even without --verbose: a game that is silent for no stated reason is a puzzle.
  std::fprintf(stderr, "gatehold: no sound device; playing silently\n");
  Log::Info("sound: " + why);
  return false;
}

}  // namespace gh
