#pragma once
// Sound as the game uses it: one-shot playback of a clip on an audio source, and one looping
// background music. Clips are WAV files under content/. The output is a backend: the headless
// one records what was played (and traces it); the window's one mixes it.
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

  // Background music, at most one at a time, in two layers: `healthy` and `polluted` are two
  // versions of one loop (the same length and tempo) that start together at their first sample
  // and loop endlessly, in step, until StopMusic. The healthy layer is heard at volume × mood,
  // the polluted one at volume × (1 − mood), so a change of mood crossfades them on the beat.
  // `volume` (0 to 1) is the music's own level, the effects' being their source's volume: the
  // game keeps it well under theirs. The output keeps what it needs of the clips (they may go
  // with their scene). Asked again for the same two clips (by content path) while they play,
  // it only takes the new volume and mood and carries on. While muted nothing is heard; the
  // music then starts over when unmuted.
  virtual void StartMusic(const AudioClip& /*healthy*/, const AudioClip& /*polluted*/,
                          float /*volume*/, float /*mood*/) {}
  // 0 (polluted) to 1 (healthy), clamped. Called every frame: it must not allocate, block or
  // restart anything; nothing happens with no music.
  virtual void SetMusicMood(float /*mood*/) {}
  // Stops the music, fading it out within a quarter of a second; nothing happens with none.
  virtual void StopMusic() {}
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

  // The music asked for: its clips' names, level and mood, and how many times it (re)started
  // and its mood changed. Only starts and stops are traced, not every mood.
  struct Music {
    bool playing = false;
    std::string healthy, polluted;
    float volume = 0, mood = 0;
    uint64_t starts = 0, moodChanges = 0;
  };
  void StartMusic(const AudioClip& healthy, const AudioClip& polluted, float volume,
                  float mood) override;
  void SetMusicMood(float mood) override;
  void StopMusic() override;
  const Music& GetMusic() const { return music_; }

 private:
  Trace* trace_;
  bool muted_ = false;
  uint64_t plays_ = 0;
  Played last_;
  Music music_;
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
