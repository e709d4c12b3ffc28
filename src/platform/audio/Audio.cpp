#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace gh {

namespace {
// False once the engine's audio has been torn down at exit; handles destroyed later skip it.
bool g_audioAlive = false;
Audio::SourceState g_detached;
}  // namespace

// ---------------------------------------------------------------- Audio

Audio::Audio() : device_(std::make_unique<NullAudioDevice>()), voices_(kMaxVoices) {
  for (Voice& v : voices_) v.device = device_->CreateVoice();
  sources_.reserve(256);
  freeSources_.reserve(256);
  listeners_.reserve(4);
  g_audioAlive = true;
}

Audio::~Audio() {
  g_audioAlive = false;
  for (SourceState& s : sources_)
    if (s.owner) s.owner->audio_ = nullptr;
  // Only at exit: the engine's service list may already be gone, so it is left alone.
}

Audio& Audio::Get() {
  static Audio audio;
  audio.EnsureRegistered();
  return audio;
}

void Audio::EnsureRegistered() {
  const auto& list = Engine::services();
  if (std::find(list.begin(), list.end(), this) != list.end()) return;
  Engine::AddService(this);
  OnAppPause(Engine::appPaused());  // a pause sent while it was not listening (or reset since)
}

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  for (Voice& v : voices_) {
    if (v.source >= 0 && v.device >= 0) device_->Stop(v.device);
    if (v.device >= 0) device_->DestroyVoice(v.device);
  }
  device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
  for (Voice& v : voices_) v.device = device_->CreateVoice();
}

int Audio::playingVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source >= 0; }));
}

int Audio::CreateSource(AudioSource* owner) {
  int id;
  if (!freeSources_.empty()) {
    id = freeSources_.back();
    freeSources_.pop_back();
  } else {
    id = static_cast<int>(sources_.size());
    sources_.emplace_back();
  }
  sources_[static_cast<std::size_t>(id)] = SourceState{};
  sources_[static_cast<std::size_t>(id)].owner = owner;
  return id;
}

void Audio::DestroySource(int id) {
  Stop(id);
  sources_[static_cast<std::size_t>(id)] = SourceState{};
  freeSources_.push_back(id);
}

int Audio::TakeVoice() {
  int oldest = -1;
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    const Voice& v = voices_[i];
    if (v.source < 0) return static_cast<int>(i);
    if (!v.loop && (oldest < 0 || v.serial < voices_[static_cast<std::size_t>(oldest)].serial)) oldest = static_cast<int>(i);
  }
  if (oldest >= 0) FreeVoice(oldest);
  return oldest;
}

void Audio::StartVoice(int vi, int source, const AudioClip& clip, bool loop, bool oneShot, float scale) {
  Voice& v = voices_[static_cast<std::size_t>(vi)];
  v.source = source;
  v.clip = &clip;
  v.position = 0;
  v.scale = scale;
  v.loop = loop;
  v.oneShot = oneShot;
  v.serial = ++serial_;
  SourceState& s = sources_[static_cast<std::size_t>(source)];
  if (oneShot)
    ++s.oneShots;
  else
    s.mainVoice = vi;
  if (v.device >= 0) {
    device_->SetClip(v.device, clip);
    device_->SetLoop(v.device, loop);
    PushVoice(v);
    if (!paused_) device_->Play(v.device);  // otherwise Resume starts it
  }
}

void Audio::FreeVoice(int vi) {
  Voice& v = voices_[static_cast<std::size_t>(vi)];
  if (v.source < 0) return;
  SourceState& s = sources_[static_cast<std::size_t>(v.source)];
  if (v.oneShot)
    --s.oneShots;
  else if (s.mainVoice == vi)
    s.mainVoice = -1;
  if (v.device >= 0) device_->Stop(v.device);
  v.source = -1;
  v.clip = nullptr;
}

void Audio::PushVoice(const Voice& v) {
  const SourceState& s = sources_[static_cast<std::size_t>(v.source)];
  device_->SetGain(v.device, s.mute ? 0.0f : Mathf::Clamp01(s.volume * v.scale));
  device_->SetPitch(v.device, std::fabs(s.pitch));
  Vec3 p = s.owner && s.owner->object() ? s.owner->transform().position() : Vec3(0);
  device_->SetSpatial(v.device, p, s.spatialBlend, s.minDistance, s.maxDistance);
}

void Audio::Play(int id) {
  EnsureRegistered();
  SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (!s.clip) return;
  if (s.mainVoice >= 0) FreeVoice(s.mainVoice);
  int v = TakeVoice();
  if (v >= 0) StartVoice(v, id, *s.clip, s.loop, false, 1);
}

void Audio::PlayOneShot(int id, const AudioClip& clip, float volumeScale) {
  EnsureRegistered();
  int v = TakeVoice();
  if (v >= 0) StartVoice(v, id, clip, false, true, std::max(0.0f, volumeScale));
}

void Audio::Stop(int id) {
  const SourceState& s = sources_[static_cast<std::size_t>(id)];
  if (s.mainVoice < 0 && s.oneShots == 0) return;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].source == id) FreeVoice(static_cast<int>(i));
}

float Audio::PlaybackTime(int id) const {
  const SourceState& s = sources_[static_cast<std::size_t>(id)];
  return s.mainVoice >= 0 ? voices_[static_cast<std::size_t>(s.mainVoice)].position : 0.0f;
}

void Audio::AddListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void Audio::RemoveListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void Audio::OnAppPause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  for (const Voice& v : voices_) {
    if (v.source < 0 || v.device < 0) continue;
    if (paused) {
      device_->Pause(v.device);
    } else {
      device_->Resume(v.device);
    }
  }
}

void Audio::OnBeginFrame() {
  if (paused_) return;  // voices hold their place
  const float dt = Time::unscaledDeltaTime();
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (v.source < 0) continue;
    float rate = std::min(3.0f, std::fabs(sources_[static_cast<std::size_t>(v.source)].pitch));
    v.position += dt * rate;
    float len = v.clip->length();
    if (v.position < len) continue;
    if (v.loop && len > 0)
      v.position = std::fmod(v.position, len);
    else
      FreeVoice(static_cast<int>(i));
  }
}

void Audio::OnEndFrame() {
  for (const Voice& v : voices_)
    if (v.source >= 0 && v.device >= 0) PushVoice(v);
  if (const AudioListener* l = listener())
    device_->SetListener(l->transform().position(), l->transform().rotation());
  device_->EndFrame();
}

// ---------------------------------------------------------------- AudioSource

AudioSource::AudioSource() : audio_(&Audio::Get()) { id_ = audio_->CreateSource(this); }

AudioSource::~AudioSource() {
  if (audio_ && g_audioAlive) audio_->DestroySource(id_);
}

Audio::SourceState& AudioSource::State() { return audio_ ? audio_->source(id_) : g_detached; }
const Audio::SourceState& AudioSource::State() const { return audio_ ? audio_->source(id_) : g_detached; }

void AudioSource::SetDistances(float minD, float maxD) {
  State().minDistance = std::max(0.0f, minD);
  State().maxDistance = std::max(State().minDistance, maxD);
}

void AudioSource::Play() {
  if (audio_ && isActiveAndEnabled()) audio_->Play(id_);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (audio_ && c && isActiveAndEnabled()) audio_->PlayOneShot(id_, *c, volumeScale);
}

void AudioSource::Stop() {
  if (audio_) audio_->Stop(id_);
}

bool AudioSource::isPlaying() const { return State().mainVoice >= 0 || State().oneShots > 0; }

float AudioSource::time() const { return audio_ ? audio_->PlaybackTime(id_) : 0.0f; }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

// ---------------------------------------------------------------- AudioListener

AudioListener::~AudioListener() {
  if (g_audioAlive) Audio::Get().RemoveListener(this);
}
void AudioListener::OnEnable() { Audio::Get().AddListener(this); }
void AudioListener::OnDisable() { Audio::Get().RemoveListener(this); }

}  // namespace gh
