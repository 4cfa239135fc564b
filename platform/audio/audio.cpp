/*
 * Loads WAV clips into memory and routes sounds from game objects to whichever output the scene's
 * services provide. AudioClip::Load walks the file's chunks and returns a clip only when both a
 * format and a data chunk were accepted; otherwise it returns null with a reason. An AudioSource
 * passes its clip and volume on to the output, and the recording output turns such calls into
 * counters, last values and trace events instead of sound.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/io/atomic_file.h"

#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/scene/type_builder.h"

namespace platform {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("volume", &AudioSource::volume).Range(0, 1);
}

// WAV numbers are little-endian, lowest byte first. The top byte is widened to unsigned before its
// shift, as 128 or more shifted by 24 would not fit an int.
static uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
static uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& file,
                                                 const std::string& contentPath,
                                                 std::string& error) {
  const ReadResult read = ReadWholeFile(file);
  if (!read.ok) {
    error = read.reason;
    return nullptr;
  }
  const std::vector<uint8_t> bytes(read.bytes.begin(), read.bytes.end());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  bool haveFormat = false, haveData = false;
  size_t pos = 12;
  // Each chunk is a four-byte name, a four-byte size and a body. Unknown chunks are skipped, and
  // format and data may come in either order.
  while (pos + 8 <= bytes.size()) {
    uint32_t size = U32(&bytes[pos + 4]);
    size_t body = pos + 8;
    // Compared by subtraction because body + size could wrap where size_t is 32 bits; the loop
    // condition guarantees body is not past the end.
    if (size > bytes.size() - body) {
      error = "WAV chunk runs past the end of the file";
      return nullptr;
    }
    // The fields read below end at byte 16 of the body. A shorter format chunk is passed over and
    // ends in the missing format error.
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && size >= 16) {
      uint16_t format = U16(&bytes[body]);
      clip->channels = U16(&bytes[body + 2]);
      clip->sampleRate = static_cast<int>(U32(&bytes[body + 4]));
      clip->bitsPerSample = U16(&bytes[body + 14]);
      if (format != 1 || (clip->bitsPerSample != 8 && clip->bitsPerSample != 16) ||
          clip->channels < 1 || clip->channels > 2 || clip->sampleRate < 1000) {
        error = "unsupported WAV format (want PCM, 8 or 16 bits, mono or stereo)";
        return nullptr;
      }
      haveFormat = true;
    } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
      clip->samples.assign(bytes.begin() + body, bytes.begin() + body + size);
      haveData = true;
    }
    // Chunks are padded to an even length, the pad byte not counted in size: a body of 5 bytes at
    // 20 puts the next chunk at 26.
    pos = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) {
    error = "WAV file without a format or a data chunk";
    return nullptr;
  }
  // Bytes divided by bytes per second: 88200 bytes at 44100 Hz, mono, 16 bits last 1 second.
  clip->seconds = static_cast<float>(clip->samples.size()) /
                  (clip->sampleRate * clip->channels * (clip->bitsPerSample / 8));
  clip->path = contentPath;
  clip->name = std::filesystem::path(contentPath).stem().string();
  return clip;
}

void RecordingAudioOutput::PlayOneShot(const AudioSource& source, const AudioClip& clip, float) {
  ++plays_;
  // The clip is kept as a bare pointer, so Last() does not keep it alive.
  last_ = {&source.GetObject(), &clip};
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "sound"}, {"source", source.GetObject().Path()}, {"clip", clip.name}});
}

void RecordingAudioOutput::StartMusic(const AudioClip& healthy, const AudioClip& polluted,
                                      float volume, float mood) {
  // Compared before the fields change, and by path, so a reloaded clip still counts as the same
  // music. After StopMusic the same pair counts as a new start.
  const bool same =
      music_.playing && music_.healthy == healthy.path && music_.polluted == polluted.path;
  music_.volume = std::clamp(volume, 0.0f, 1.0f);
  music_.mood = std::clamp(mood, 0.0f, 1.0f);
  if (same) return;
  music_.playing = true;
  music_.healthy = healthy.path;
  music_.polluted = polluted.path;
  ++music_.starts;
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "music"}, {"healthy", healthy.name}, {"polluted", polluted.name}});
}

void RecordingAudioOutput::SetMusicMood(float mood) {
  // Clamped before the comparison, so asking for 1.5 when the mood is already 1 counts no change.
  mood = std::clamp(mood, 0.0f, 1.0f);
  if (!music_.playing || mood == music_.mood) return;
  music_.mood = mood;
  ++music_.moodChanges;
}

void RecordingAudioOutput::StopMusic() {
  if (!music_.playing) return;
  music_.playing = false;
  if (trace_ && trace_->Enabled()) trace_->Emit({{"event", "music"}, {"stopped", true}});
}

void AudioSource::PlayOneShot(const AudioClip* clip) {
  if (!clip) return;
  // Without an output among the scene's services the sound is silently dropped.
  if (auto* out = GetScene().GetServices().Find<AudioOutput>())
    out->PlayOneShot(*this, *clip, volume);
}

}  // namespace platform
