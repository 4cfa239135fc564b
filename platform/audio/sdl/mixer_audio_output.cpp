#include "platform/audio/sdl/mixer_audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"

namespace platform::sdl {

namespace {

constexpr int kRate = 48000;
constexpr int kBufferFrames = 512;  // about 11 ms at 48 kHz: a tap is heard at once

// Points SDL at a driver for the length of a scope, then gives the user's setting back.
class DriverOverride {
 public:
  explicit DriverOverride(const char* driver) {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) {
      had_ = true;
      saved_ = v;
    }
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~DriverOverride() {
    if (had_)
      setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  DriverOverride(const DriverOverride&) = delete;
  DriverOverride& operator=(const DriverOverride&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// Sets `cvt` up to bring `clip` to the device's format; false when it cannot be.
bool BuildConverter(const AudioClip& clip, SDL_AudioFormat format, int channels, int rate,
                    SDL_AudioCVT& cvt) {
  if (clip.samples.empty() || (clip.bitsPerSample != 8 && clip.bitsPerSample != 16)) return false;
  const SDL_AudioFormat from = clip.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  return SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(clip.channels), clip.sampleRate, format,
                           static_cast<Uint8>(channels), rate) >= 0;
}

}  // namespace

MixerAudioOutput::~MixerAudioOutput() {
  Close();
}

std::string MixerAudioOutput::NoSoundDeviceReason() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec) || SDL_getenv("PULSE_SERVER")) return {};
  if (const char* run = SDL_getenv("XDG_RUNTIME_DIR")) {
    const std::filesystem::path dir(run);
    if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
        std::filesystem::exists(dir / "pipewire-0", ec))
      return {};
  }
  return "no /dev/snd and no sound server";
}

bool MixerAudioOutput::Open(std::string& error) {
  if (open_) return true;
  note_.clear();
  auto attempt = [this](std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
      why = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  };
  std::string why;
  // Where there is plainly nothing to play on, go silent at once: trying ALSA there only fills
  // the terminal with the sound library's own complaints.
  const bool nothingThere = !SDL_getenv("SDL_AUDIODRIVER") && !NoSoundDeviceReason().empty();
  if (nothingThere) why = NoSoundDeviceReason();
  if (nothingThere || !attempt(why)) {
    std::string silentWhy;
    bool silent;
    {
      DriverOverride dummy("dummy");
      silent = attempt(silentWhy);
    }
    if (!silent) {
      error =
          "sound: cannot open the audio device (" + why + ") nor run silently (" + silentWhy + ")";
      return false;
    }
    note_ = "sound: no audio device (" + why + "); running silently";
  }
  int channels = 0;
  Mix_QuerySpec(&rate_, &format_, &channels);
  deviceChannels_ = channels;
  Mix_AllocateChannels(kChannels + 2);
  Mix_Volume(-1, MIX_MAX_VOLUME);
  std::fill(std::begin(startedAt_), std::end(startedAt_), 0);
  open_ = true;
  return true;
}

void MixerAudioOutput::Close() {
  if (!open_) return;
  // A conversion in flight is waited for (and thrown away) before the device goes.
  StopWorker();
  Mix_HaltChannel(-1);
  ForgetClips();
  {
    std::lock_guard lock(musicMutex_);
    FreeMusic();
    for (int i = 0; i < 2; ++i) {
      musicSource_[i].reset();
      musicId_[i] = LayerId{};
    }
    musicWanted_ = false;
    musicPending_ = false;
  }
  musicChanged_.notify_all();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void MixerAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "sound"}, {"source", source.GetObject().Path()}, {"clip", clip.name}});
  Play(clip, volume);
}

void MixerAudioOutput::Play(const AudioClip& clip, float volume) {
  ++plays_;
  if (!open_ || muted_) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  int channel = -1;
  for (int c = 0; c < kChannels && channel < 0; ++c)
    if (!Mix_Playing(c)) channel = c;
  if (channel < 0)  // all busy: the sound that started first gives way
    channel = static_cast<int>(std::min_element(std::begin(startedAt_), std::end(startedAt_)) -
                               std::begin(startedAt_));
  volume_[channel] = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume(channel);
  if (Mix_PlayChannel(channel, chunk, 0) >= 0) startedAt_[channel] = ++started_;
}

bool MixerAudioOutput::Made(const Converted& c, const AudioClip& clip) {
  return c.chunk && c.sourceBytes == clip.samples.size() && c.sourceRate == clip.sampleRate &&
         c.sourceChannels == clip.channels && c.sourceBits == clip.bitsPerSample;
}

Mix_Chunk* MixerAudioOutput::ChunkFor(const AudioClip& clip) {
  auto it = cache_.find(clip.path);
  if (it != cache_.end() && Made(it->second, clip)) return it->second.chunk;
  if (clip.samples.empty() || (clip.bitsPerSample != 8 && clip.bitsPerSample != 16)) return nullptr;

  Converted& c = cache_[clip.path];
  if (c.chunk) {  // another clip under this path: what still plays the old one stops first
    for (int ch = 0; ch < kChannels; ++ch)
      if (Mix_GetChunk(ch) == c.chunk) Mix_HaltChannel(ch);
  }
  if (!Convert(clip, c)) {
    cache_.erase(clip.path);
    return nullptr;
  }
  return c.chunk;
}

bool MixerAudioOutput::Resample(const AudioClip& clip, std::vector<uint8_t>& out) const {
  out.clear();
  SDL_AudioCVT cvt;
  if (!BuildConverter(clip, format_, deviceChannels_, rate_, cvt)) return false;
  out.assign(clip.samples.size() * static_cast<size_t>(std::max(1, cvt.len_mult)), 0);
  std::memcpy(out.data(), clip.samples.data(), clip.samples.size());
  cvt.buf = out.data();
  cvt.len = static_cast<int>(clip.samples.size());
  if (cvt.needed) {
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    out.resize(static_cast<size_t>(cvt.len_cvt));
  } else {
    out.resize(clip.samples.size());
  }
  return true;
}

bool MixerAudioOutput::Convert(const AudioClip& clip, Converted& c) {
  if (c.chunk) Mix_FreeChunk(c.chunk);
  c = Converted{};
  if (!Resample(clip, c.data)) return false;
  c.chunk = Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(c.data.size()));
  if (!c.chunk) return false;
  c.sourceBytes = clip.samples.size();
  c.sourceRate = clip.sampleRate;
  c.sourceChannels = clip.channels;
  c.sourceBits = clip.bitsPerSample;
  return true;
}

void MixerAudioOutput::ApplyVolume(int channel) {
  const float v = std::clamp(volume_[channel] * master_, 0.0f, 1.0f);
  Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void MixerAudioOutput::SetMasterVolume(float volume) {
  std::lock_guard lock(musicMutex_);  // the worker reads it when it starts the music
  master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
  if (!open_) return;
  for (int c = 0; c < kChannels; ++c)
    if (Mix_Playing(c)) ApplyVolume(c);
  ApplyMusicVolume();
}

void MixerAudioOutput::SetMuted(bool muted) {
  std::lock_guard lock(musicMutex_);
  const bool was = muted_;
  muted_ = muted;
  if (!open_) return;
  if (muted) Mix_HaltChannel(-1);
  if (!was || muted || !musicWanted_) return;
  // The sound comes on: the music plays, once converted if it was not yet.
  if (MusicReady())
    PlayMusicLayers();
  else if (!musicPending_)
    QueueConversion();
}

int MixerAudioOutput::Playing() const {
  if (!open_) return 0;
  int n = 0;
  for (int c = 0; c < kChannels; ++c)
    n += Mix_Playing(c) != 0;
  return n;
}

void MixerAudioOutput::StartMusic(const AudioClip& healthy, const AudioClip& polluted, float volume,
                                  float mood) {
  std::unique_lock lock(musicMutex_);
  musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  musicMood_ = std::isfinite(mood) ? std::clamp(mood, 0.0f, 1.0f) : 1.0f;
  // Closed, there is no format to convert to, and the clips may be gone by the time it opens.
  if (!open_) return;
  const AudioClip* layers[2] = {&healthy, &polluted};
  bool same = true;
  for (int i = 0; i < 2 && same; ++i)
    same = musicId_[i].Is(*layers[i]);
  // The same music asked for again: it carries on (or will, once converted or unmuted).
  if (same && musicWanted_ && (MusicSounding() || muted_ || musicPending_)) {
    ApplyMusicVolume();
    return;
  }
  musicWanted_ = true;
  if (!same) {
    ++musicGeneration_;  // a conversion under way is for the old layers
    musicPending_ = false;
    FreeMusic();
    for (int i = 0; i < 2; ++i) {
      musicSource_[i].reset();
      musicId_[i] = LayerId{};
    }
    // Refused at once rather than by the worker later: building the converter is cheap,
    // converting is not.
    for (const AudioClip* layer : layers) {
      SDL_AudioCVT cvt;
      if (!BuildConverter(*layer, format_, deviceChannels_, rate_, cvt)) {
        musicWanted_ = false;
        return;
      }
    }
    // Copies of the samples as they are (cheap beside converting them): the clips may go with
    // their scene before the worker or the sound switch gets to them.
    for (int i = 0; i < 2; ++i) {
      musicSource_[i] = std::make_shared<const AudioClip>(*layers[i]);
      musicId_[i] = LayerId::Of(*layers[i]);
    }
  }
  if (!musicWanted_) return;
  if (MusicReady())
    PlayMusicLayers();
  else if (!muted_ && !musicPending_)
    QueueConversion();
}

void MixerAudioOutput::QueueConversion() {
  if (!musicSource_[0] || !musicSource_[1]) {  // nothing left to convert from
    musicWanted_ = false;
    return;
  }
  job_.generation = musicGeneration_;
  job_.layers[0] = musicSource_[0];
  job_.layers[1] = musicSource_[1];
  musicPending_ = true;
  musicConversions_ += 2;
  if (!worker_.joinable()) {
    stopWorker_ = false;
    worker_ = std::thread([this] { ConvertMusicLoop(); });
  }
  musicChanged_.notify_all();
}

void MixerAudioOutput::ConvertMusicLoop() {
  std::unique_lock lock(musicMutex_);
  for (;;) {
    musicChanged_.wait(lock, [this] { return stopWorker_ || job_.generation != 0; });
    if (stopWorker_) return;
    MusicJob job = std::move(job_);
    job_ = MusicJob{};
    lock.unlock();
    std::vector<uint8_t> data[2];
    const bool ok = Resample(*job.layers[0], data[0]) && Resample(*job.layers[1], data[1]);
    lock.lock();
    if (stopWorker_) return;
    if (job.generation != musicGeneration_) continue;  // other music was asked for meanwhile
    musicPending_ = false;
    if (ok) {
      for (int i = 0; i < 2; ++i) {
        Converted& c = music_[i];
        c.data = std::move(data[i]);
        c.chunk = Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(c.data.size()));
      }
      if (MusicReady()) {
        // Converted, the samples as they came are not needed again.
        for (auto& source : musicSource_)
          source.reset();
      } else {
        FreeMusic();
      }
    }
    if (!MusicReady()) musicWanted_ = false;
    // Stopped or muted meanwhile, it waits converted for the next start or for the sound.
    if (musicWanted_) PlayMusicLayers();
    musicChanged_.notify_all();
  }
}

void MixerAudioOutput::StopWorker() {
  {
    std::lock_guard lock(musicMutex_);
    ++musicGeneration_;
    stopWorker_ = true;
    job_ = MusicJob{};
  }
  musicChanged_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void MixerAudioOutput::PlayMusicLayers() {
  if (!open_ || muted_ || !MusicReady()) return;
  // Both start in the same mixing pass, so the layers stay in step for as long as they loop.
  SDL_LockAudio();
  Mix_HaltChannel(kChannels);
  Mix_HaltChannel(kChannels + 1);
  ApplyMusicVolume();
  Mix_PlayChannel(kChannels, music_[0].chunk, -1);
  Mix_PlayChannel(kChannels + 1, music_[1].chunk, -1);
  SDL_UnlockAudio();
}

void MixerAudioOutput::SetMusicMood(float mood) {
  if (!std::isfinite(mood)) return;
  mood = std::clamp(mood, 0.0f, 1.0f);
  std::lock_guard lock(musicMutex_);
  if (mood == musicMood_) return;
  musicMood_ = mood;
  if (musicWanted_) ApplyMusicVolume();
}

float MixerAudioOutput::MusicMood() const {
  std::lock_guard lock(musicMutex_);
  return musicMood_;
}

void MixerAudioOutput::ApplyMusicVolume() {
  if (!open_) return;
  const float v = musicVolume_ * master_;
  Mix_Volume(kChannels, static_cast<int>(std::lround(v * musicMood_ * MIX_MAX_VOLUME)));
  Mix_Volume(kChannels + 1, static_cast<int>(std::lround(v * (1 - musicMood_) * MIX_MAX_VOLUME)));
}

void MixerAudioOutput::StopMusic() {
  std::lock_guard lock(musicMutex_);
  if (!musicWanted_) return;
  musicWanted_ = false;
  if (!open_) return;
  Mix_FadeOutChannel(kChannels, 250);
  Mix_FadeOutChannel(kChannels + 1, 250);
}

bool MixerAudioOutput::MusicPlaying() const {
  std::lock_guard lock(musicMutex_);
  return MusicSounding();
}

bool MixerAudioOutput::MusicSounding() const {
  return open_ && musicWanted_ && Mix_Playing(kChannels) && Mix_Playing(kChannels + 1);
}

bool MixerAudioOutput::MusicConverting() const {
  std::lock_guard lock(musicMutex_);
  return musicPending_;
}

bool MixerAudioOutput::AwaitMusic(int ms) const {
  std::unique_lock lock(musicMutex_);
  return musicChanged_.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return !musicPending_; });
}

uint64_t MixerAudioOutput::MusicConversions() const {
  std::lock_guard lock(musicMutex_);
  return musicConversions_;
}

void MixerAudioOutput::FreeMusic() {
  for (int i = 0; i < 2; ++i) {
    if (open_) Mix_HaltChannel(kChannels + i);
    if (music_[i].chunk) Mix_FreeChunk(music_[i].chunk);
    music_[i] = Converted{};
  }
}

void MixerAudioOutput::ForgetClips() {
  // The copies are the output's own, so a sound still playing across a scene switch keeps its
  // copy and plays on; the rest go.
  for (auto it = cache_.begin(); it != cache_.end();) {
    bool sounding = false;
    for (int ch = 0; open_ && ch < kChannels && !sounding; ++ch)
      sounding = Mix_Playing(ch) && Mix_GetChunk(ch) == it->second.chunk;
    if (sounding) {
      ++it;
      continue;
    }
    if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
    it = cache_.erase(it);
  }
}

}  // namespace platform::sdl
