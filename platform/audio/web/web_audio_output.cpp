/*
 * Plays effects and a two-layer music loop through the browser's Web Audio. JavaScript functions
 * own the audio graph kept on Module.runnerAudio, while the C++ class below decides what sounds
 * and when. Samples cross over as planar floats and come back as a positive buffer id; 0 means
 * there is no buffer. Open has to succeed first, because the playing functions use
 * Module.runnerAudio unchecked, so the C++ methods test open_ before calling them. Each source has
 * its own gain feeding the one master gain, which muting sets to 0.
 */
#include "platform/audio/web/web_audio_output.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"

// The page's side: one context, its master gain, and the buffers by number. Browsers keep a
// page's sound suspended until the player does something on it: the first touch resumes it.
// clang-format off
EM_JS(int, runner_audio_open, (), {
  const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Context) return 0;
  const ctx = new Context();
  const master = ctx.createGain();
  master.connect(ctx.destination);
  Module.runnerAudio =
      {ctx : ctx, master : master, buffers : new Map(), next : 1, playing : new Set()};
  const resume = function() {
    // The listeners stay registered, so a context suspended again later resumes on the next
    // gesture.
    if (ctx.state != "running") ctx.resume();
  };
  for (const kind of["touchstart", "touchend", "mousedown", "keydown"])
    document.addEventListener(kind, resume, {capture : true, passive : true});
  return 1;
});

// The pointer is a byte address, so shifting it by 2 gives an index into HEAPF32. With 2 channels
// of 100 frames, channel 1 is floats 100 to 199. copyToChannel copies them, so the caller may free
// its memory on return.
EM_JS(int, runner_audio_buffer, (const float* samples, int frames, int channels, int rate), {
  const a = Module.runnerAudio;
  let buffer;
  try {
    buffer = a.ctx.createBuffer(channels, frames, rate);
  } catch (e) {
    // createBuffer throws on a rate or channel count it does not support. Ids start at 1, so 0
    // cannot be mistaken for a buffer.
    return 0;
  }
  for (let c = 0; c < channels; ++c)
    buffer.copyToChannel(
        HEAPF32.subarray((samples >> 2) + c * frames, (samples >> 2) + (c + 1) * frames), c);
  const id = a.next++;
  a.buffers.set(id, buffer);
  return id;
});

// A Web Audio source can be started only once, so each play makes a new one, and plays of the same
// buffer overlap. The playing set is what lets muting stop them.
EM_JS(void, runner_audio_play, (int id, float volume, int shake), {
  const a = Module.runnerAudio;
  const buffer = a.buffers.get(id);
  if (!buffer) return;
  const source = a.ctx.createBufferSource();
  source.buffer = buffer;
  const gain = a.ctx.createGain();
  gain.gain.value = volume;
  source.connect(gain);
  gain.connect(a.master);
  a.playing.add(source);
  source.onended = function() {
    a.playing.delete(source);
  };
  source.start();
  if (shake && navigator.vibrate) navigator.vibrate(40);
});

// Effects are stopped as well as silenced, or a long one would be heard again midway after a quick
// unmute. Music layers are not in the playing set; SetMuted handles them itself.
EM_JS(void, runner_audio_mute, (int muted), {
  const a = Module.runnerAudio;
  a.master.gain.value = muted ? 0 : 1;
  if (!muted) return;
  for (const s of a.playing)
    s.stop();
  a.playing.clear();
  if (navigator.vibrate) navigator.vibrate(0);
});

// Forgets the scene's clips; the music's buffers (a.music) stay while it plays.
EM_JS(void, runner_audio_forget, (), {
  const a = Module.runnerAudio;
  const keep = a.music ? [a.music.healthyId, a.music.pollutedId] : [];
  for (const id of Array.from(a.buffers.keys()))
    if (!keep.includes(id)) a.buffers.delete(id);
});

EM_JS(void, runner_music_stop, (), {
  const a = Module.runnerAudio;
  if (!a.music) return;
  const end = a.ctx.currentTime + 0.25;
  for (const layer of a.music.layers) {
    // A mood change may still be moving this gain; it is cancelled so that it does not compete
    // with the fade.
    layer.gain.gain.cancelScheduledValues(a.ctx.currentTime);
    // With a time constant of 0.06 s, the gain is down to about 1.5% when the source stops at 0.25
    // s, so the cut is not heard as a click.
    layer.gain.gain.setTargetAtTime(0, a.ctx.currentTime, 0.06);
    layer.source.stop(end);
  }
  a.music = null;
});

EM_JS(void, runner_music_start, (int healthyId, int pollutedId, float healthyGain,
                                 float pollutedGain), {
  const a = Module.runnerAudio;
  if (a.music)
    for (const layer of a.music.layers)
      layer.source.stop();
  const at = a.ctx.currentTime + 0.05;  // both layers on the same first sample
  const layers = [];
  const ids = [ healthyId, pollutedId ], levels = [ healthyGain, pollutedGain ];
  for (let i = 0; i < 2; ++i) {
    const buffer = a.buffers.get(ids[i]);
    // A skipped layer leaves fewer than two entries, and runner_music_gains then does nothing,
    // since positions 0 and 1 would no longer tell healthy from polluted.
    if (!buffer) continue;
    const source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    const gain = a.ctx.createGain();
    gain.gain.value = levels[i];
    source.connect(gain);
    gain.connect(a.master);
    source.start(at);
    layers.push({source : source, gain : gain});
  }
  a.music = {healthyId : healthyId, pollutedId : pollutedId, layers : layers};
});

// The time constant of 0.05 s brings each gain about 63% of the way in 50 ms and 95% in 150 ms.
EM_JS(void, runner_music_gains, (float healthyGain, float pollutedGain), {
  const a = Module.runnerAudio;
  if (!a.music || a.music.layers.length != 2) return;
  a.music.layers[0].gain.gain.setTargetAtTime(healthyGain, a.ctx.currentTime, 0.05);
  a.music.layers[1].gain.gain.setTargetAtTime(pollutedGain, a.ctx.currentTime, 0.05);
});

EM_JS(void, runner_music_stop_now, (), {
  const a = Module.runnerAudio;
  if (!a.music) return;
  for (const layer of a.music.layers)
    layer.source.stop();
  a.music = null;
});

EM_JS(void, runner_audio_close, (), {
  if (Module.runnerAudio) Module.runnerAudio.ctx.close();
  Module.runnerAudio = null;
});
// clang-format on

namespace platform::web {
namespace {

// The clips an obstacle hit plays: the plank breaking, the barrier ending the run.
bool IsHit(const AudioClip& clip) {
  return clip.name == "break" || clip.name == "lose";
}

// PCM as stored (8-bit unsigned, 16-bit signed, little-endian) as one plane of floats a channel.
std::vector<float> Planes(const AudioClip& clip) {
  const int bytes = clip.bitsPerSample / 8;
  if ((bytes != 1 && bytes != 2) || clip.channels <= 0) return {};
  // Whole frames only: 10 bytes of 16-bit stereo make 2 frames of 4 bytes, and the last 2 bytes
  // are dropped.
  const size_t frames = clip.samples.size() / size_t(bytes * clip.channels);
  std::vector<float> out(frames * size_t(clip.channels));
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < clip.channels; ++c) {
      const uint8_t* p =
          clip.samples.data() + (f * size_t(clip.channels) + size_t(c)) * size_t(bytes);
      float v = 0;
      if (bytes == 1) {
        // Unsigned 8-bit silence is 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        v = (float(p[0]) - 128.0f) / 128.0f;
      } else {
        int16_t s;
        std::memcpy(&s, p, 2);
        v = float(s) / 32768.0f;
      }
      // Interleaved input becomes one run per channel, as runner_audio_buffer expects: with 3
      // frames of stereo, frame 1 of channel 1 lands at index 4.
      out[size_t(c) * frames + f] = v;
    }
  }
  return out;
}

}  // namespace

WebAudioOutput::~WebAudioOutput() {
  if (open_) runner_audio_close();
}

bool WebAudioOutput::Open(std::string& error) {
  if (!runner_audio_open()) {
    error = "this browser has no Web Audio";
    return false;
  }
  open_ = true;
  return true;
}

int WebAudioOutput::BufferFor(const AudioClip& clip) {
  // The key is the clip's address, so ForgetClips must run before another clip can take that
  // address, or the old sound would be found for it.
  if (auto it = buffers_.find(&clip); it != buffers_.end()) return it->second;
  const std::vector<float> planes = Planes(clip);
  const int frames = clip.channels > 0 ? int(planes.size()) / clip.channels : 0;
  const int id =
      frames > 0 ? runner_audio_buffer(planes.data(), frames, clip.channels, clip.sampleRate) : 0;
  // A failure is kept too, as 0, so an unusable clip is not converted again on every play.
  buffers_.emplace(&clip, id);
  return id;
}

void WebAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "sound"}, {"source", source.GetObject().Path()}, {"clip", clip.name}});
  ++plays_;
  if (!open_ || muted_) return;
  if (const int id = BufferFor(clip)) runner_audio_play(id, volume, IsHit(clip) ? 1 : 0);
}

void WebAudioOutput::SetMuted(bool muted) {
  const bool was = muted_;
  muted_ = muted;
  if (!open_) return;
  runner_audio_mute(muted ? 1 : 0);
  // Muted, the music stops; unmuted, it starts over from its first beat.
  if (music_.playing && muted && !was) runner_music_stop_now();
  if (music_.playing && !muted && was)
    runner_music_start(music_.healthyBuffer, music_.pollutedBuffer, music_.volume * music_.mood,
                       music_.volume * (1 - music_.mood));
}

void WebAudioOutput::ForgetClips() {
  // Both sides are cleared together, since an id left here would name a buffer the page has
  // dropped. A source already playing holds its own reference and finishes.
  buffers_.clear();
  if (open_) runner_audio_forget();
}

void WebAudioOutput::StartMusic(const AudioClip& healthy, const AudioClip& polluted, float volume,
                                float mood) {
  // Paths are compared rather than addresses, so the same music loaded again by another scene
  // carries on without a restart.
  const bool same =
      music_.playing && music_.healthy == healthy.path && music_.polluted == polluted.path;
  music_.volume = std::clamp(volume, 0.0f, 1.0f);
  music_.mood = std::clamp(mood, 0.0f, 1.0f);
  if (same) {
    if (open_ && !muted_)
      runner_music_gains(music_.volume * music_.mood, music_.volume * (1 - music_.mood));
    return;
  }
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "music"}, {"healthy", healthy.name}, {"polluted", polluted.name}});
  music_.playing = true;
  music_.healthy = healthy.path;
  music_.polluted = polluted.path;
  if (!open_) return;
  // Made here rather than through BufferFor: the scene's buffers go with the scene.
  const auto buffer = [](const AudioClip& clip) {
    const std::vector<float> planes = Planes(clip);
    const int frames = clip.channels > 0 ? int(planes.size()) / clip.channels : 0;
    return frames > 0 ? runner_audio_buffer(planes.data(), frames, clip.channels, clip.sampleRate)
                      : 0;
  };
  // The old layers stop before their ids are overwritten. Their buffers stay on the page until the
  // next runner_audio_forget, which by then no longer counts them as the music's.
  if (music_.healthyBuffer || music_.pollutedBuffer) runner_music_stop_now();
  music_.healthyBuffer = buffer(healthy);
  music_.pollutedBuffer = buffer(polluted);
  if (!muted_)
    runner_music_start(music_.healthyBuffer, music_.pollutedBuffer, music_.volume * music_.mood,
                       music_.volume * (1 - music_.mood));
}

void WebAudioOutput::SetMusicMood(float mood) {
  mood = std::clamp(mood, 0.0f, 1.0f);
  // While muted, the mood is still stored, and SetMuted uses it when the music starts again. The
  // two gains add up to the volume: 0.8 at mood 0.25 gives 0.2 healthy and 0.6 polluted.
  if (!music_.playing || mood == music_.mood) return;
  music_.mood = mood;
  if (open_ && !muted_) runner_music_gains(music_.volume * mood, music_.volume * (1 - mood));
}

void WebAudioOutput::StopMusic() {
  if (!music_.playing) return;
  // Cleared even when nothing is sounding, so that unmuting later does not bring stopped music
  // back.
  music_.playing = false;
  if (trace_ && trace_->Enabled()) trace_->Emit({{"event", "music"}, {"stopped", true}});
  if (open_) runner_music_stop();
}

}  // namespace platform::web
