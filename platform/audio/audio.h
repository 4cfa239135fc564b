#pragma once
// Sound as the game uses it: one-shot playback of a clip on an audio source. Clips are WAV
// files under content/. The output is a backend: the headless one records what was played (and
// traces it); the window's one mixes it.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"

namespace platform {

struct AudioClip {
  static constexpr const char* kAssetKind = "sound clip path";
  std::string path;  // relative to content/
  std::string name;  // the file name without extension
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  float seconds = 0;
  std::vector<uint8_t> samples;  // PCM as stored in the file

  // Reads a PCM WAV file; a file that is not one is refused with the reason.
  static std::shared_ptr<const AudioClip> Load(const std::string& file,
                                               const std::string& contentPath, std::string& error);
};

class AudioSource;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) = 0;
  // Muted: what plays stops, and plays are counted but not heard (--mute, the sound switch).
  virtual void SetMuted(bool muted) = 0;
  // On a scene switch: what the output kept of the old scene's clips may go.
  virtual void ForgetClips() {}
};

// Counts every play and keeps the last one; traces each when the trace is on. Keeps no history
// that grows, so a long headless run allocates nothing per sound.
class RecordingAudioOutput : public AudioOutput {
 public:
  struct Played {
    ObjectRef source;  // the AudioSource's object
    const AudioClip* clip = nullptr;
  };
  explicit RecordingAudioOutput(class Trace* trace = nullptr) : trace_(trace) {}
  void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
  void SetMuted(bool muted) override { muted_ = muted; }
  bool Muted() const { return muted_; }
  uint64_t PlayCount() const { return plays_; }
  const Played& Last() const { return last_; }

 private:
  Trace* trace_;
  bool muted_ = false;
  uint64_t plays_ = 0;
  Played last_;
};

class AudioSource : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "AudioSource";
  static void Describe(TypeBuilder<AudioSource>& t);

  // Plays the clip once over whatever else plays; nothing happens for no clip.
  void PlayOneShot(const AudioClip* clip);

  float volume = 1;
};

}  // namespace platform
