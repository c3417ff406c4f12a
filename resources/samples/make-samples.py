#!/usr/bin/env python3
"""Makes the sample files that ship beside the program: a few short synthesized
tones and chords, encoded to Ogg Vorbis by oggenc (Debian package vorbis-tools).

Run it again only to change the samples; its results are kept in the tree.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))


def note(name):
    """Frequency of a note such as "A4" or "C#5" (equal temperament, A4 = 440 Hz)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((semitone + 12 * (octave - 4)) / 12)


def envelope(t, length, attack=0.05, release=0.4):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def tone(freqs, t):
    # A touch of the second harmonic keeps the sound from being a bare beep.
    return sum(math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t)
               for f in freqs) / (1.3 * len(freqs))


def chord(freqs, seconds):
    def sample(t):
        s = envelope(t, seconds) * tone(freqs, t)
        return s, s
    return sample, seconds


def arpeggio(names, step, seconds):
    freqs = [note(n) for n in names]

    def sample(t):
        sounding = [f for i, f in enumerate(freqs) if t >= i * step]
        s = envelope(t, seconds) * tone(sounding, t)
        return s, s
    return sample, seconds


def stereo_fifth(left, right, seconds):
    def sample(t):
        e = envelope(t, seconds)
        return e * tone([left], t), e * tone([right], t)
    return sample, seconds


SAMPLES = [
    ("Tone A4.ogg", chord([note("A4")], 2.5)),
    ("Chord C major.ogg", chord([note("C4"), note("E4"), note("G4")], 3.0)),
    ("Arpeggio A minor.ogg", arpeggio(["A3", "C4", "E4", "A4"], 0.6, 3.5)),
    ("Fifth left and right.ogg", stereo_fifth(note("D4"), note("A4"), 2.0)),
]


def write_wav(path, sample, seconds):
    frames = bytearray()
    for i in range(int(seconds * RATE)):
        left, right = sample(i / RATE)
        frames += struct.pack("<hh", int(left * 0.5 * 32767), int(right * 0.5 * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    with tempfile.TemporaryDirectory() as work:
        for serial, (name, (sample, seconds)) in enumerate(SAMPLES, start=1):
            wav = os.path.join(work, "sample.wav")
            write_wav(wav, sample, seconds)
            # A fixed stream serial number makes the output the same on every run.
            subprocess.run(["oggenc", "--quiet", "--quality=0", "--serial=%d" % serial,
                            "--output=" + os.path.join(out, name), wav], check=True)
            print(name)


if __name__ == "__main__":
    main()
