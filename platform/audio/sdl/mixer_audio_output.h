#pragma once
// The window's sound: one-shots mixed by SDL_mixer on the sound device, overlapping on their
// own channels. Where there is no device it runs silently on SDL's dummy driver and says so once
// through Note(). Each clip is converted to the device's format on its first play and kept,
// keyed by its content path (the converted copy is the output's own, so a clip freed with its
// scene is never read again); ForgetClips() drops those not sounding. The music's two layers
// loop on two channels of their own, beside the effects' ones, from copies kept apart. Their
// conversion (long loops, a good share of a launch) is done by a worker thread, and only once
// the music is to be heard: muted, the samples are kept as they are until the sound comes on.
// The layers start together when both are ready.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace platform {

class Trace;

namespace sdl {

class MixerAudioOutput : public AudioOutput {
 public:
  static constexpr int kChannels = 16;

  // Each play is traced as the headless output traces it, when the trace is on.
  explicit MixerAudioOutput(Trace* trace = nullptr) : trace_(trace) {}
  ~MixerAudioOutput() override;
  MixerAudioOutput(const MixerAudioOutput&) = delete;
  MixerAudioOutput& operator=(const MixerAudioOutput&) = delete;

  // Opens the device SDL picks (SDL_AUDIODRIVER, when set, picks the driver); false only when
  // not even the silent fallback opens.
  // Why this machine plainly has no sound (no /dev/snd, no sound server); empty when it may.
  static std::string NoSoundDeviceReason();
  bool Open(std::string& error);
  void Close();
  bool IsOpen() const { return open_; }
  // Set once when it fell back to running silently: for the app to print.
  std::string Note() const { return note_; }
  // The device's format once open.
  int SampleRate() const { return rate_; }
  int DeviceChannels() const { return deviceChannels_; }

  void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
  // Plays a clip with no source (tests, the editor's preview).
  void Play(const AudioClip& clip, float volume);

  // 0 to 1; applies to what is playing as well.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return master_; }
  void SetMuted(bool muted) override;
  bool Muted() const { return muted_; }
  // Every play asked for, heard or not.
  uint64_t PlayCount() const { return plays_; }
  // Effect channels sounding now (the music not counted).
  int Playing() const;

  void StartMusic(const AudioClip& healthy, const AudioClip& polluted, float volume,
                  float mood) override;
  void SetMusicMood(float mood) override;
  void StopMusic() override;
  // Whether the music's layers are sounding now (not when muted or faded out).
  bool MusicPlaying() const;
  float MusicMood() const;
  // Whether the music's layers are being converted now (or waiting to be).
  bool MusicConverting() const;
  // Waits until no conversion is pending, at most `ms`; false when one still is.
  bool AwaitMusic(int ms) const;
  // Conversions of music layers begun so far (each start of a worker's job counts two).
  uint64_t MusicConversions() const;
  // Drops the converted clips no channel is playing.
  void ForgetClips() override;
  size_t CachedClips() const { return cache_.size(); }

 private:
  struct Converted {
    std::vector<uint8_t> data;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
    // What it was made from: a different clip under the same path is converted afresh.
    size_t sourceBytes = 0;
    int sourceRate = 0, sourceChannels = 0, sourceBits = 0;
  };
  // What a music layer was made from: the same path and format is the same music.
  struct LayerId {
    std::string path;
    size_t bytes = 0;
    int rate = 0, channels = 0, bits = 0;
    static LayerId Of(const AudioClip& c) {
      return {c.path, c.samples.size(), c.sampleRate, c.channels, c.bitsPerSample};
    }
    // Without a copy of the path: asked every scene start, which must not allocate.
    bool Is(const AudioClip& c) const {
      return path == c.path && bytes == c.samples.size() && rate == c.sampleRate &&
             channels == c.channels && bits == c.bitsPerSample;
    }
  };
  // The music's layers waiting for the worker, by the generation they were asked for in.
  struct MusicJob {
    uint64_t generation = 0;
    std::shared_ptr<const AudioClip> layers[2];
  };
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  // Converts `clip` into `c`, freeing what `c` held; false when it cannot be.
  bool Convert(const AudioClip& clip, Converted& c);
  // The samples of `clip` in the device's format; false when they cannot be converted. Reads
  // only the device's format, fixed while open: safe on the worker.
  bool Resample(const AudioClip& clip, std::vector<uint8_t>& out) const;
  static bool Made(const Converted& c, const AudioClip& clip);
  void ApplyVolume(int channel);
  // The music's members below are guarded by musicMutex_; these are called with it held.
  void ApplyMusicVolume();
  void PlayMusicLayers();
  void FreeMusic();
  bool MusicSounding() const;
  bool MusicReady() const { return music_[0].chunk && music_[1].chunk; }
  void QueueConversion();
  void ConvertMusicLoop();
  void StopWorker();

  Trace* trace_;
  bool open_ = false;
  bool sdlAudioOurs_ = false;
  std::string note_;
  int rate_ = 0;
  int deviceChannels_ = 0;
  uint16_t format_ = 0;
  float master_ = 1;
  bool muted_ = false;
  uint64_t plays_ = 0;
  uint64_t started_ = 0;
  uint64_t startedAt_[kChannels] = {};  // play order on each channel, to steal the oldest
  float volume_[kChannels] = {};
  std::unordered_map<std::string, Converted> cache_;
  // The layers, healthy then polluted, on channels kChannels and kChannels + 1: the output's
  // own copies of the clips as they came until they are converted, then what they became.
  mutable std::mutex musicMutex_;
  mutable std::condition_variable musicChanged_;
  LayerId musicId_[2];
  std::shared_ptr<const AudioClip> musicSource_[2];
  Converted music_[2];
  bool musicWanted_ = false;
  float musicVolume_ = 0, musicMood_ = 1;
  // Bumped whenever the layers change or the output closes: a conversion finishing for an older
  // one is thrown away.
  uint64_t musicGeneration_ = 0;
  bool musicPending_ = false;  // a conversion for the current layers is queued or running
  uint64_t musicConversions_ = 0;
  MusicJob job_;  // generation 0: none waiting
  bool stopWorker_ = false;
  std::thread worker_;
};

}  // namespace sdl
}  // namespace platform
