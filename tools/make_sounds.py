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


if __name__ == "__main__":
    main()
