#include "platform/audio/web/web_audio_output.h"

#include <emscripten/emscripten.h>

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
    if (ctx.state != "running") ctx.resume();
  };
  for (const kind of["touchstart", "touchend", "mousedown", "keydown"])
    document.addEventListener(kind, resume, {capture : true, passive : true});
  return 1;
});

EM_JS(int, runner_audio_buffer, (const float* samples, int frames, int channels, int rate), {
  const a = Module.runnerAudio;
  let buffer;
  try {
    buffer = a.ctx.createBuffer(channels, frames, rate);
  } catch (e) {
    return 0;
  }
  for (let c = 0; c < channels; ++c)
    buffer.copyToChannel(
        HEAPF32.subarray((samples >> 2) + c * frames, (samples >> 2) + (c + 1) * frames), c);
  const id = a.next++;
  a.buffers.set(id, buffer);
  return id;
});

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

EM_JS(void, runner_audio_mute, (int muted), {
  const a = Module.runnerAudio;
  a.master.gain.value = muted ? 0 : 1;
  if (!muted) return;
  for (const s of a.playing)
    s.stop();
  a.playing.clear();
  if (navigator.vibrate) navigator.vibrate(0);
});

EM_JS(void, runner_audio_forget, (), { Module.runnerAudio.buffers.clear(); });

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
  const size_t frames = clip.samples.size() / size_t(bytes * clip.channels);
  std::vector<float> out(frames * size_t(clip.channels));
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < clip.channels; ++c) {
      const uint8_t* p =
          clip.samples.data() + (f * size_t(clip.channels) + size_t(c)) * size_t(bytes);
      float v = 0;
      if (bytes == 1) {
        v = (float(p[0]) - 128.0f) / 128.0f;
      } else {
        int16_t s;
        std::memcpy(&s, p, 2);
        v = float(s) / 32768.0f;
      }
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
  if (auto it = buffers_.find(&clip); it != buffers_.end()) return it->second;
  const std::vector<float> planes = Planes(clip);
  const int frames = clip.channels > 0 ? int(planes.size()) / clip.channels : 0;
  const int id =
      frames > 0 ? runner_audio_buffer(planes.data(), frames, clip.channels, clip.sampleRate) : 0;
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
  muted_ = muted;
  if (open_) runner_audio_mute(muted ? 1 : 0);
}

void WebAudioOutput::ForgetClips() {
  buffers_.clear();
  if (open_) runner_audio_forget();
}

}  // namespace platform::web
