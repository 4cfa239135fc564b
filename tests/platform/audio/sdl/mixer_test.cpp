// The mixer on SDL's disk driver, which writes what it mixes to a file in real time: shipped
// clips heard at their energy, overlapping, scaled and muted; the dummy driver for what needs no
// ear; and the silent fallback where the driver cannot open.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/sdl/mixer_audio_output.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
#include "platform/log/log.h"
#include "support/alloc_count.h"

namespace {

using platform::sdl::MixerAudioOutput;

// Sets environment variables for a test and gives back what was there before.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::shared_ptr<const platform::AudioClip> Shipped(const std::string& name) {
  std::string error;
  auto clip =
      platform::AudioClip::Load(std::string(RUNNER_CONTENT_DIR) + "/sounds/" + name + ".wav",
                                "sounds/" + name + ".wav", error);
  EXPECT_TRUE(clip) << name << ": " << error;
  return clip;
}

// Sum of squared samples over seconds, with samples as fractions of full scale: the same for a
// clip and for what the mixer made of it, whatever the rates.
double Energy(const int16_t* samples, size_t count, int stride, int rate) {
  double sum = 0;
  for (size_t i = 0; i < count; i += static_cast<size_t>(stride)) {
    const double x = samples[i] / 32768.0;
    sum += x * x;
  }
  return sum / rate;
}

double ClipEnergy(const platform::AudioClip& clip) {
  EXPECT_EQ(clip.bitsPerSample, 16);
  EXPECT_EQ(clip.channels, 1);
  return Energy(reinterpret_cast<const int16_t*>(clip.samples.data()), clip.samples.size() / 2, 1,
                clip.sampleRate);
}

// A sine tone as a 16-bit mono clip at 22050 Hz.
std::shared_ptr<const platform::AudioClip> Tone(const std::string& name, double hz, double seconds,
                                                double amplitude) {
  auto clip = std::make_shared<platform::AudioClip>();
  clip->path = "sounds/" + name + ".wav";
  clip->name = name;
  clip->sampleRate = 22050;
  clip->channels = 1;
  clip->bitsPerSample = 16;
  const int n = static_cast<int>(seconds * clip->sampleRate);
  clip->seconds = static_cast<float>(n) / clip->sampleRate;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * hz * i / 22050.0));
    clip->samples.push_back(static_cast<uint8_t>(v & 0xff));
    clip->samples.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  }
  return clip;
}

struct DiskRun {
  double left = 0, right = 0;  // energy of each channel
  uint64_t plays = 0;
  int rate = 0;
  double seconds = 0;  // of sound written
};

// Opens the mixer on the disk driver, lets `play` start sounds, runs for `seconds` of wall time
// and reads back what was written.
DiskRun OnDisk(const std::function<void(MixerAudioOutput&)>& play, double seconds) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("mixer_test_" + std::to_string(::getpid()) + ".raw"))
                               .string();
  DiskRun run;
  {
    ScopedEnv env{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.c_str()}};
    MixerAudioOutput out;
    std::string error;
    EXPECT_TRUE(out.Open(error)) << error;
    EXPECT_EQ(out.Note(), "");  // the disk driver is a device: no fallback
    EXPECT_EQ(out.DeviceChannels(), 2);
    play(out);
    SDL_Delay(static_cast<Uint32>(seconds * 1000));
    run.plays = out.PlayCount();
    run.rate = out.SampleRate();
    out.Close();
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  // 16-bit stereo: four bytes a frame.
  EXPECT_GT(bytes.size(), size_t(run.rate) * 4 / 4) << "the disk driver wrote under 0.25 s";
  const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t n = bytes.size() / 2;
  run.seconds = static_cast<double>(n / 2) / run.rate;
  run.left = Energy(s, n, 2, run.rate);
  run.right = Energy(s + 1, n - 1, 2, run.rate);
  return run;
}

TEST(MixerOnDisk, ClipsAreHeardAtTheirEnergyScaledByVolumeAndMaster) {
  const auto win = Shipped("win");
  ASSERT_TRUE(win);
  const double clip = ClipEnergy(*win);
  ASSERT_GT(clip, 1e-4);
  struct Case {
    float volume, master;
    bool muted;
    double share;  // of the clip's energy
  };
  for (const Case& c : {Case{1, 1, false, 1}, Case{0.5f, 1, false, 0.25},
                        Case{1, 0.5f, false, 0.25}, Case{1, 1, true, 0}}) {
    const DiskRun run = OnDisk(
        [&](MixerAudioOutput& out) {
          out.SetMasterVolume(c.master);
          out.SetMuted(c.muted);
          out.Play(*win, c.volume);
        },
        win->seconds + 0.5);
    EXPECT_EQ(run.plays, 1u);
    if (c.share == 0) {
      EXPECT_EQ(run.left, 0) << "muted";
      EXPECT_EQ(run.right, 0) << "muted";
      continue;
    }
    // Mono goes to both sides alike; resampling may shave a little off.
    EXPECT_NEAR(run.left / clip, c.share, 0.1 * c.share)
        << "volume " << c.volume << " master " << c.master;
    EXPECT_NEAR(run.right / run.left, 1, 1e-3);
  }
}

TEST(MixerOnDisk, OverlappingClipsAreBothMixed) {
  const auto win = Shipped("win"), lose = Shipped("lose");
  ASSERT_TRUE(win && lose);
  const double span = std::max(win->seconds, lose->seconds) + 0.5;
  const DiskRun a = OnDisk([&](MixerAudioOutput& out) { out.Play(*win, 0.5f); }, span);
  const DiskRun b = OnDisk([&](MixerAudioOutput& out) { out.Play(*lose, 0.5f); }, span);
  const DiskRun both = OnDisk(
      [&](MixerAudioOutput& out) {
        out.Play(*win, 0.5f);
        out.Play(*lose, 0.5f);
      },
      span);
  ASSERT_GT(a.left, 0);
  ASSERT_GT(b.left, 0);
  EXPECT_GT(both.left, 1.2 * std::max(a.left, b.left));
  // Different tones add up in energy, give or take how much they happen to line up.
  EXPECT_NEAR(both.left / (a.left + b.left), 1, 0.5);
}

TEST(MixerOnDisk, TheMusicsLayersLoopInStepAndCrossfadeByTheMood) {
  // Two short loops of one length, told apart by their loudness: a steady sine of amplitude a
  // carries a²/2 of energy a second.
  const auto healthy = Tone("healthy", 440, 0.2, 0.6), polluted = Tone("polluted", 330, 0.2, 0.3);
  const double eh = 0.6 * 0.6 / 2, ep = 0.3 * 0.3 / 2;
  constexpr float kVolume = 0.5f;
  struct Case {
    const char* name;
    float mood;
    bool muted, stopped, unmuted;
    double perSecond;
  };
  const double v2 = kVolume * kVolume;
  for (const Case& c :
       {Case{"healthy", 1, false, false, false, eh * v2},
        Case{"polluted", 0, false, false, false, ep * v2},
        Case{"half-way", 0.5f, false, false, false, 0.25 * (eh + ep) * v2},
        Case{"muted", 1, true, false, false, 0}, Case{"stopped", 1, false, true, false, 0},
        // Started muted, converted only when the sound comes on: both layers.
        Case{"unmuted later", 0.5f, true, false, true, 0.25 * (eh + ep) * v2}}) {
    const DiskRun run = OnDisk(
        [&](MixerAudioOutput& out) {
          out.SetMuted(c.muted);
          // Started healthy, then moved: the mood is taken while the loop plays.
          out.StartMusic(*healthy, *polluted, kVolume, 1);
          out.SetMusicMood(c.mood);
          if (c.stopped) out.StopMusic();
          if (c.unmuted) {
            EXPECT_EQ(out.MusicConversions(), 0u) << "nothing converted while muted";
            out.SetMuted(false);
          }
        },
        1.2);
    // Six times the clips' length: only a loop fills it.
    const double heard = run.left / run.seconds;
    if (c.perSecond == 0) {
      // Stopped, what is heard is the quarter-second fade at most.
      EXPECT_LT(heard, 0.3 * eh * v2) << c.name;
      continue;
    }
    EXPECT_NEAR(heard / c.perSecond, 1, 0.2) << c.name;
    EXPECT_EQ(run.plays, 0u) << "the music is no one-shot";
  }
}

class MixerSilent : public ::testing::Test {
 protected:
  ScopedEnv env{{"SDL_AUDIODRIVER", "dummy"}};
};

TEST_F(MixerSilent, BusyChannelsGiveWayOldestFirst) {
  const auto lose = Shipped("lose"), tap = Shipped("break");
  ASSERT_TRUE(lose && tap);
  MixerAudioOutput out;
  std::string error;
  ASSERT_TRUE(out.Open(error)) << error;
  EXPECT_EQ(out.Note(), "");
  for (int i = 0; i < MixerAudioOutput::kChannels; ++i)
    out.Play(*lose, 1);
  EXPECT_EQ(out.Playing(), MixerAudioOutput::kChannels);
  Mix_Chunk* long_ = Mix_GetChunk(0);
  out.Play(*tap, 1);  // all busy: channel 0 started first
  out.Play(*tap, 1);  // then channel 1
  EXPECT_EQ(out.PlayCount(), uint64_t(MixerAudioOutput::kChannels + 2));
  EXPECT_EQ(out.Playing(), MixerAudioOutput::kChannels);
  EXPECT_NE(Mix_GetChunk(0), long_);
  EXPECT_EQ(Mix_GetChunk(1), Mix_GetChunk(0));
  EXPECT_EQ(Mix_GetChunk(2), long_);
  EXPECT_EQ(out.CachedClips(), 2u);
}

TEST_F(MixerSilent, ACachedClipPlaysWithoutAllocating) {
  const auto tap = Shipped("collect_green");
  ASSERT_TRUE(tap);
  platform::Trace trace;
  std::vector<std::string> lines;
  MixerAudioOutput out(&trace);
  std::string error;
  ASSERT_TRUE(out.Open(error)) << error;
  out.Play(*tap, 1);  // converted here, once
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    for (int i = 0; i < 200; ++i)
      out.Play(*tap, 0.8f);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(out.PlayCount(), 201u);

  // Through a source, as behaviours play: traced like the headless output when the trace is on.
  trace.SetSink([&](const std::string& line) { lines.push_back(line); });
  platform::Services services;
  platform::Scene scene{"S", &services};
  services.Provide<platform::AudioOutput>(&out);
  auto& source = scene.AddBehaviour<platform::AudioSource>(scene.CreateObject("Coin"));
  source.PlayOneShot(tap.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"clip\":\"collect_green\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"source\":\"Coin\""), std::string::npos) << lines[0];
  EXPECT_EQ(out.PlayCount(), 202u);
}

TEST_F(MixerSilent, AClipFreedWithItsSceneIsNeverReadAgain) {
  MixerAudioOutput out;
  std::string error;
  ASSERT_TRUE(out.Open(error)) << error;
  auto first = Shipped("lose");
  ASSERT_TRUE(first);
  out.Play(*first, 1);
  first.reset();  // its scene unloaded: the samples are gone
  out.ForgetClips();
  EXPECT_EQ(out.CachedClips(), 1u);  // still sounding on its own copy
  EXPECT_EQ(out.Playing(), 1);

  // The next scene loads the same file afresh, at another address, and plays it.
  const auto again = Shipped("lose");
  out.Play(*again, 1);
  EXPECT_EQ(out.Playing(), 2);
  EXPECT_EQ(out.CachedClips(), 1u);

  Mix_HaltChannel(-1);
  out.ForgetClips();
  EXPECT_EQ(out.CachedClips(), 0u);
  out.Play(*again, 1);
  EXPECT_EQ(out.Playing(), 1);
  out.SetMuted(true);
  EXPECT_EQ(out.Playing(), 0);
}

TEST_F(MixerSilent, TheMusicKeepsItsOwnChannelsAndFollowsTheMoodWithoutAllocating) {
  const auto healthy = Tone("healthy", 440, 0.5, 0.5), polluted = Tone("polluted", 330, 0.5, 0.5);
  const auto tap = Shipped("lose");
  ASSERT_TRUE(tap);
  MixerAudioOutput out;
  std::string error;
  ASSERT_TRUE(out.Open(error)) << error;
  out.StartMusic(*healthy, *polluted, 0.3f, 0.5f);
  ASSERT_TRUE(out.AwaitMusic(5000));
  ASSERT_TRUE(out.MusicPlaying());
  EXPECT_EQ(out.Playing(), 0) << "the music is not an effect";
  Mix_Chunk* layer = Mix_GetChunk(MixerAudioOutput::kChannels);
  // Every effect channel busy and more: the music is never the one that gives way.
  for (int i = 0; i < MixerAudioOutput::kChannels + 3; ++i)
    out.Play(*tap, 1);
  EXPECT_EQ(out.Playing(), MixerAudioOutput::kChannels);
  EXPECT_TRUE(out.MusicPlaying());
  EXPECT_EQ(Mix_GetChunk(MixerAudioOutput::kChannels), layer);

  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    for (int i = 0; i <= 200; ++i)
      out.SetMusicMood(static_cast<float>(i) / 200);
    // The next level asks for the same music: it plays on, not from the start.
    out.StartMusic(*healthy, *polluted, 0.3f, 0.25f);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_FLOAT_EQ(out.MusicMood(), 0.25f);
  EXPECT_EQ(Mix_GetChunk(MixerAudioOutput::kChannels), layer);
  EXPECT_EQ(Mix_Volume(MixerAudioOutput::kChannels, -1), std::lround(0.3 * 0.25 * MIX_MAX_VOLUME));
  EXPECT_EQ(Mix_Volume(MixerAudioOutput::kChannels + 1, -1),
            std::lround(0.3 * 0.75 * MIX_MAX_VOLUME));

  // Muted it is silent; unmuted it comes back. A scene switch forgets the effects, not it.
  out.SetMuted(true);
  EXPECT_FALSE(out.MusicPlaying());
  out.SetMuted(false);
  EXPECT_TRUE(out.MusicPlaying());
  out.ForgetClips();
  EXPECT_TRUE(out.MusicPlaying());
  out.StopMusic();
  EXPECT_FALSE(out.MusicPlaying());
  SDL_Delay(400);
  EXPECT_EQ(Mix_Playing(MixerAudioOutput::kChannels), 0) << "faded out";
  out.SetMusicMood(1);  // nothing to follow
  EXPECT_FALSE(out.MusicPlaying());
}

// Loops as long as the shipped ones, so that converting them takes a while: what is asked for
// right after StartMusic finds the conversion under way.
struct LongLoops {
  std::shared_ptr<const platform::AudioClip> healthy = Tone("long_healthy", 440, 9.6, 0.5);
  std::shared_ptr<const platform::AudioClip> polluted = Tone("long_polluted", 330, 9.6, 0.5);
};

// Frames of the device's (16-bit stereo) format in the chunk a music channel plays.
size_t LayerFrames(int layer) {
  const Mix_Chunk* chunk = Mix_GetChunk(MixerAudioOutput::kChannels + layer);
  return chunk ? chunk->alen / 4 : 0;
}

TEST_F(MixerSilent, MutedMusicIsConvertedOnlyWhenTheSoundComesOn) {
  LongLoops music;
  MixerAudioOutput out;
  std::string error;
  ASSERT_TRUE(out.Open(error)) << error;
  out.SetMuted(true);
  out.StartMusic(*music.healthy, *music.polluted, 0.4f, 0.5f);
  // The scene that held the clips may go before the sound is switched on.
  music = LongLoops{};
  SDL_Delay(50);
  EXPECT_EQ(out.MusicConversions(), 0u);
  EXPECT_FALSE(out.MusicConverting());
  EXPECT_FALSE(out.MusicPlaying());
  out.StartMusic(*music.healthy, *music.polluted, 0.4f, 0.25f);  // the same music, muted still
  EXPECT_EQ(out.MusicConversions(), 0u);

  out.SetMuted(false);
  EXPECT_EQ(out.MusicConversions(), 2u);
  ASSERT_TRUE(out.AwaitMusic(10000));
  EXPECT_TRUE(out.MusicPlaying());
  // Both layers, whole, at the device's rate, the mood last asked for.
  const size_t frames = size_t(9.6 * out.SampleRate());
  EXPECT_NEAR(double(LayerFrames(0)), double(frames), 0.01 * frames);
  EXPECT_EQ(LayerFrames(0), LayerFrames(1));
  EXPECT_EQ(Mix_Volume(MixerAudioOutput::kChannels, -1), std::lround(0.4 * 0.25 * MIX_MAX_VOLUME));

  // Muted and back: converted once is enough.
  out.SetMuted(true);
  EXPECT_FALSE(out.MusicPlaying());
  out.SetMuted(false);
  EXPECT_TRUE(out.MusicPlaying());
  EXPECT_EQ(out.MusicConversions(), 2u);
}

TEST_F(MixerSilent, WhatIsAskedDuringAConversionIsWhatEndsUpPlaying) {
  struct Case {
    const char* name;
    // Run right after the first StartMusic, with its conversion under way.
    std::function<void(MixerAudioOutput&, const LongLoops&, const LongLoops&)> meanwhile;
    bool playing;
    int layers;  // which music plays: 1 the first, 2 the other
    uint64_t conversions;
  };
  const LongLoops first;
  const LongLoops other{Tone("other_healthy", 220, 4.8, 0.5),
                        Tone("other_polluted", 110, 4.8, 0.5)};
  const std::vector<Case> cases = {
      {"stopped", [](MixerAudioOutput& out, auto&, auto&) { out.StopMusic(); }, false, 1, 2},
      {"stopped and started again",
       [](MixerAudioOutput& out, const LongLoops& a, auto&) {
         out.StopMusic();
         out.StartMusic(*a.healthy, *a.polluted, 0.5f, 1);
       },
       true, 1, 2},
      {"other music",
       [](MixerAudioOutput& out, auto&, const LongLoops& b) {
         out.StartMusic(*b.healthy, *b.polluted, 0.5f, 1);
       },
       true, 2, 4},
      {"other music, then the first again",
       [](MixerAudioOutput& out, const LongLoops& a, const LongLoops& b) {
         out.StartMusic(*b.healthy, *b.polluted, 0.5f, 1);
         out.StartMusic(*a.healthy, *a.polluted, 0.5f, 1);
       },
       true, 1, 6},
      {"muted", [](MixerAudioOutput& out, auto&, auto&) { out.SetMuted(true); }, false, 1, 2},
      {"muted and back",
       [](MixerAudioOutput& out, auto&, auto&) {
         out.SetMuted(true);
         out.SetMuted(false);
       },
       true, 1, 2},
  };
  for (const Case& c : cases) {
    MixerAudioOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(error)) << error;
    out.StartMusic(*first.healthy, *first.polluted, 0.5f, 1);
    // Mostly still converting here; the outcomes below hold either way, so a loaded machine
    // that finished the conversion first does not fail the case.
    c.meanwhile(out, first, other);
    ASSERT_TRUE(out.AwaitMusic(10000)) << c.name;
    EXPECT_EQ(out.MusicPlaying(), c.playing) << c.name;
    EXPECT_EQ(out.MusicConversions(), c.conversions) << c.name;
    if (c.playing) {
      const double seconds = c.layers == 1 ? 9.6 : 4.8;
      EXPECT_NEAR(double(LayerFrames(0)), seconds * out.SampleRate(),
                  0.01 * seconds * out.SampleRate())
          << c.name;
      EXPECT_EQ(LayerFrames(0), LayerFrames(1)) << c.name;
    }
  }
}

TEST_F(MixerSilent, ClosingWithAConversionUnderWayWaitsForItAndOpensAgain) {
  std::string error;
  for (int round = 0; round < 3; ++round) {
    auto music = std::make_unique<LongLoops>();
    MixerAudioOutput out;
    ASSERT_TRUE(out.Open(error)) << error;
    out.StartMusic(*music->healthy, *music->polluted, 0.5f, 1);
    music.reset();             // the clips go at once: the output converts its own copies
    if (round == 0) continue;  // destroyed with the conversion in flight
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.MusicConverting());
    EXPECT_FALSE(out.MusicPlaying());
    if (round == 1) continue;
    // Opened again, the music is asked for afresh and plays.
    ASSERT_TRUE(out.Open(error)) << error;
    LongLoops again;
    out.StartMusic(*again.healthy, *again.polluted, 0.5f, 1);
    ASSERT_TRUE(out.AwaitMusic(10000));
    EXPECT_TRUE(out.MusicPlaying());
  }
}

TEST(MixerFallback, RunsSilentlyWhereTheDriverCannotOpen) {
  struct Case {
    const char* name;
    const char* driver;
    const char* device;
  };
  const auto tap = Shipped("break");
  ASSERT_TRUE(tap);
  for (const Case& c : {Case{"unknown driver", "no-such-driver", nullptr},
                        Case{"alsa without a device", "alsa", "hw:97,0"}}) {
    ScopedEnv env{{"SDL_AUDIODRIVER", c.driver}, {"AUDIODEV", c.device}};
    MixerAudioOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(error)) << c.name << ": " << error;
    EXPECT_NE(out.Note().find("sound: no audio device ("), std::string::npos) << out.Note();
    EXPECT_NE(out.Note().find("running silently"), std::string::npos) << out.Note();
    // The user's choice is left as it was.
    ASSERT_NE(std::getenv("SDL_AUDIODRIVER"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), c.driver);
    out.Play(*tap, 1);
    EXPECT_EQ(out.Playing(), 1) << c.name;
    out.Close();
    EXPECT_FALSE(out.IsOpen());
  }
}

}  // namespace
