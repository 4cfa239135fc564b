#!/usr/bin/env python3
"""Writes the game's small generated sound clips into content/sounds (16-bit mono PCM WAV).

Run again after changing a recipe; the output is deterministic.
"""
import math
import os
import struct
import wave

RATE = 22050
from content_files import CONTENT

OUT = os.path.join(CONTENT, "sounds")


def tone_sweep(notes, note_seconds, volume=0.4):
    """A sequence of sine notes (Hz) with a short fade at each end."""
    samples = []
    n = int(RATE * note_seconds)
    fade = int(RATE * 0.01)
    for f in notes:
        for i in range(n):
            env = min(1.0, i / fade, (n - 1 - i) / fade)
            samples.append(volume * env * math.sin(2 * math.pi * f * i / RATE))
    return samples


# The background music: two versions of one four-bar loop at 100 beats a minute, the same length
# and chords, which the game crossfades by the world's mood.
BEAT = 0.6
LOOP_BEATS = 16
# A calm turn of four chords (Hz of their notes, lowest first): bright in the healthy layer,
# the same roots darkened to minor in the polluted one.
HEALTHY_CHORDS = [[261.63, 329.63, 392.0], [220.0, 261.63, 329.63], [174.61, 220.0, 261.63],
                  [196.0, 246.94, 293.66]]
POLLUTED_CHORDS = [[261.63, 311.13, 392.0], [207.65, 261.63, 311.13], [174.61, 207.65, 261.63],
                   [196.0, 233.08, 293.66]]


def add_note(buf, start, freq, seconds, volume, harmonics, attack=0.01):
    """Adds a decaying note; what rings past the loop's end comes in again at its start, so the
    loop has no seam."""
    n = int(RATE * seconds)
    first = int(RATE * start)
    a = max(1, int(RATE * attack))
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / a) * math.exp(-3.0 * t / seconds) * min(1.0, (n - 1 - i) / a)
        v = 0.0
        for k, h in enumerate(harmonics, 1):
            v += h * math.sin(2 * math.pi * freq * k * t)
        buf[(first + i) % len(buf)] += volume * env * v


def music_layer(chords, healthy):
    buf = [0.0] * int(RATE * BEAT * LOOP_BEATS)
    for bar, chord in enumerate(chords):
        bar_start = bar * 4 * BEAT
        # The bass: the root an octave down on the first and third beats.
        for beat in (0, 2):
            add_note(buf, bar_start + beat * BEAT, chord[0] / 2, BEAT * 2, 0.22, [1.0, 0.3])
        if healthy:
            # A plucked arpeggio in eighths, up and down the chord an octave up.
            order = [0, 1, 2, 1, 0, 1, 2, 1]
            for step, k in enumerate(order):
                add_note(buf, bar_start + step * BEAT / 2, chord[k] * 2, BEAT * 1.2, 0.12,
                         [1.0, 0.25, 0.08])
        else:
            # Slow low quarters and a held, beating drone of the chord under them.
            for beat in range(4):
                add_note(buf, bar_start + beat * BEAT, chord[(beat * 2) % 3], BEAT * 1.5, 0.11,
                         [1.0, 0.5, 0.3, 0.2], attack=0.05)
            for k, f in enumerate(chord):
                add_note(buf, bar_start, f * (1.0 + 0.004 * (k + 1)), BEAT * 4, 0.05,
                         [1.0, 0.4], attack=0.4)
    peak = max(abs(v) for v in buf)
    return [0.5 * v / peak for v in buf]


def write(name, samples):
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("win.wav", tone_sweep([523.25, 659.25, 783.99, 1046.5], 0.12))
    write("lose.wav", tone_sweep([392.0, 329.63, 261.63], 0.16))
    # Collecting: a bright rising chirp for a natural item, a dull falling one for a harmful one.
    write("collect_green.wav", tone_sweep([880.0, 1174.66], 0.06, 0.3))
    write("collect_red.wav", tone_sweep([220.0, 164.81], 0.08, 0.3))
    write("transform.wav", tone_sweep([523.25, 783.99, 1046.5, 1567.98], 0.05, 0.3))
    # A breaking obstacle: a short low crack falling away.
    write("break.wav", tone_sweep([146.83, 110.0, 82.41], 0.05, 0.5))
    write("music_healthy.wav", music_layer(HEALTHY_CHORDS, True))
    write("music_polluted.wav", music_layer(POLLUTED_CHORDS, False))


if __name__ == "__main__":
    main()
