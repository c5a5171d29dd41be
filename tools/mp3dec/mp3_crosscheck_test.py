#!/usr/bin/env python3
"""Rates, modes and the gapless trim that the reference corpus does not cover (32 kHz, MPEG-2
16/24 kHz, MPEG-2.5 8/11.025/12 kHz, LAME VBR with its Info tag): a fixed test
signal is encoded with lame and decoded by mp3dec and by mpg123 (which matches the corpus
references to 1 LSB). Our output must have the same length and stay within full accuracy of it:
RMS difference at most 1/sqrt(12) LSB, no sample more than 2 LSB apart."""
import math, os, struct, subprocess, sys, tempfile, wave

mp3dec = sys.argv[1:]
failures = []

def signal(path, rate, channels, seconds=3.0):
    # A chirp and a few steady tones, different per channel, with a quiet start and a loud end.
    n = int(rate * seconds)
    frames = bytearray()
    for i in range(n):
        t = i / rate
        env = min(1.0, t * 2) * 0.6
        left = env * (0.5 * math.sin(2 * math.pi * (200 + 1500 * t) * t) + 0.3 * math.sin(2 * math.pi * 3100 * t))
        right = env * (0.4 * math.sin(2 * math.pi * 440 * t) + 0.4 * math.sin(2 * math.pi * (5000 - 1200 * t) * t))
        for v in ([left, right] if channels == 2 else [left]):
            frames += struct.pack("<h", max(-32768, min(32767, int(v * 32767))))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))

def pcm(path):
    data = open(path, "rb").read()
    return struct.unpack("<%dh" % (len(data) // 2), data)

cases = [  # name, source rate, channels, lame options
    ("32k-stereo", 32000, 2, ["-t", "-b", "64"]),
    ("32k-mono", 32000, 1, ["-t", "-b", "48"]),
    ("24k-joint", 24000, 2, ["-t", "-b", "48"]),
    ("16k-mono", 16000, 1, ["-t", "-b", "24"]),
    ("12k-mono", 12000, 1, ["-t", "-b", "24"]),
    ("11k-stereo", 11025, 2, ["-t", "-b", "24"]),
    ("8k-stereo", 8000, 2, ["-t", "-b", "16"]),
    ("44k-stereo", 44100, 2, ["-t", "-b", "128"]),
    ("44k-vbr-gapless", 44100, 2, ["-V", "4"]),
]
with tempfile.TemporaryDirectory() as folder:
    for name, rate, channels, options in cases:
        wav = os.path.join(folder, name + ".wav")
        mp3 = os.path.join(folder, name + ".mp3")
        ours = os.path.join(folder, name + ".ours")
        signal(wav, rate, channels)
        subprocess.run(["lame", "--quiet", "--resample", str(rate / 1000), *options, wav, mp3], check=True)
        theirs = subprocess.run(["mpg123", "-q", "-s", mp3], capture_output=True, check=True).stdout
        run = subprocess.run([*mp3dec, mp3, ours], capture_output=True)
        if run.returncode != 0:
            failures.append("%s: mp3dec exit %d %r" % (name, run.returncode, run.stderr))
            continue
        a, b = pcm(ours), struct.unpack("<%dh" % (len(theirs) // 2), theirs)
        if len(a) != len(b) or not a:
            failures.append("%s: %d samples, mpg123 %d" % (name, len(a), len(b)))
            continue
        rms = math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)) / len(a))
        worst = max(abs(x - y) for x, y in zip(a, b))
        print("%-16s %8d values  rms %.4f LSB  max %d" % (name, len(a), rms, worst))
        if rms > 1 / math.sqrt(12) or worst > 2:
            failures.append("%s: rms %.4f LSB, max %d" % (name, rms, worst))

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
