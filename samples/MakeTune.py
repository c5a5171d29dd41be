#!/usr/bin/env python3
"""Writes the sample project's music: a calm arpeggio, as a 16-bit mono WAV file.

  MakeTune.py OUT.wav [SECONDS]
"""
import math
import struct
import sys
import wave

RATE = 22050
CHORDS = [(57, 60, 64, 69), (53, 57, 60, 65), (48, 52, 55, 60), (55, 59, 62, 67)]  # Am F C G
NOTE_SECONDS = 0.375


def Note(midi, seconds):
    frequency = 440 * 2 ** ((midi - 69) / 12)
    count = int(RATE * seconds)
    return [math.sin(2 * math.pi * frequency * i / RATE) * math.exp(-3 * i / count) for i in range(count)]


def main(args):
    if not 1 <= len(args) <= 2:
        sys.exit(__doc__)
    seconds = float(args[1]) if len(args) == 2 else 24
    samples = []
    while len(samples) < seconds * RATE:
        for chord in CHORDS:
            for midi in chord + chord[-2:0:-1]:
                samples += Note(midi, NOTE_SECONDS)
    samples = samples[:int(seconds * RATE)]
    with wave.open(args[0], 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', int(v * 9000)) for v in samples))


if __name__ == '__main__':
    main(sys.argv[1:])
