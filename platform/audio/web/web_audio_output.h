#pragma once
// The game's sound in the browser, on Web Audio: a clip's samples become the page's sound buffer
// the first time it plays, and stay until the scene goes. The page keeps its sound suspended
// until the player's first touch, click or key (browsers start none before), and resumes it
// then. An obstacle hit (the "break" and "lose" clips) shakes the phone briefly where it can
// vibrate; muted, it neither sounds nor shakes.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/audio/audio.h"

namespace platform {
class Trace;
}

namespace platform::web {

class WebAudioOutput : public AudioOutput {
 public:
  // Each play is traced as the headless output traces it, when the trace is on.
  explicit WebAudioOutput(Trace* trace = nullptr) : trace_(trace) {}
  ~WebAudioOutput() override;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  // False with the reason where the browser has no Web Audio.
  bool Open(std::string& error);
  void PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) override;
  void SetMuted(bool muted) override;
  void ForgetClips() override;
  // The two layers loop together on the page, each under its own gain; a change of mood moves
  // the gains smoothly rather than in steps a frame apart.
  void StartMusic(const AudioClip& healthy, const AudioClip& polluted, float volume,
                  float mood) override;
  void SetMusicMood(float mood) override;
  void StopMusic() override;

  uint64_t PlayCount() const { return plays_; }

 private:
  // The page's buffer for the clip (made on first use); 0 for a clip it cannot hold.
  int BufferFor(const AudioClip& clip);

  Trace* trace_;
  bool open_ = false, muted_ = false;
  uint64_t plays_ = 0;
  std::unordered_map<const AudioClip*, int> buffers_;
  // The music outlives the scene that started it, so its buffers are kept apart from buffers_.
  struct Music {
    bool playing = false;
    std::string healthy, polluted;  // content paths
    int healthyBuffer = 0, pollutedBuffer = 0;
    float volume = 0, mood = 1;
  } music_;
};

}  // namespace platform::web
