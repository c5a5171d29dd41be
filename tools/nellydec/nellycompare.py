#!/usr/bin/env python3
"""Compares our Nellymoser decoder with ffmpeg's, and times it (figures only, no pass or fail).

usage: nellycompare.py NELLYDEC

For each signal and rate ffmpeg encodes a Nellymoser FLV; the script takes the codec blocks out of
its audio tags, decodes them with nellydec and the FLV with ffmpeg, and prints the RMS and largest
difference in 16-bit steps. Then it times nellydec on a 3-minute clip at 16 and 44.1 kHz, the best
of three runs (the time is wall clock: a busy machine makes it longer)."""
import math, os, struct, subprocess, sys, tempfile

nellydec = sys.argv[1:]
SECONDS = 2
SIGNALS = [
    ("sine 440 Hz", "sine=frequency=440:sample_rate={rate}:duration={seconds}"),
    ("sweep to Nyquist", "aevalsrc='0.5*sin(2*PI*(50*t+({rate}/2-50)/(4*{seconds})*t*t))':s={rate}:d={seconds}"),
    ("white noise", "anoisesrc=color=white:amplitude=0.3:sample_rate={rate}:duration={seconds}"),
    # Voiced, syllable-like: a 120 Hz buzz with a wandering pitch and a 4 Hz envelope.
    ("speech-like", "aevalsrc='(0.6+0.4*sin(2*PI*4*t))*0.08*(" +
     "+".join(f"sin(2*PI*{k}*(120*t+8*sin(2*PI*0.7*t)))/{k}" for k in range(1, 21)) + ")':s={rate}:d={seconds}"),
    # A chord of three notes with harmonics, struck twice a second.
    ("music-like", "aevalsrc='exp(-3*mod(t,0.5))*0.1*(" +
     "+".join(f"sin(2*PI*{k}*{f}*t)/{k}" for f in (262, 330, 392) for k in range(1, 6)) + ")':s={rate}:d={seconds}"),
]
RATES = [8000, 16000, 22050]


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def flv_blocks(path):
    """The whole codec blocks of each audio tag, one stream."""
    data = open(path, "rb").read()
    at = struct.unpack(">I", data[5:9])[0] + 4
    blocks, formats = bytearray(), set()
    while at + 11 <= len(data):
        size = int.from_bytes(data[at + 1:at + 4], "big")
        body = data[at + 11:at + 11 + size]
        if data[at] == 8 and body:
            formats.add(body[0] >> 4)
            codec = body[1:]
            blocks += codec[:len(codec) // 64 * 64]
        at += 11 + size + 4
    return bytes(blocks), formats


def samples(path):
    data = open(path, "rb").read()
    return struct.unpack(f"<{len(data) // 2}h", data)


def decode_ours(folder, blocks):
    raw, pcm = os.path.join(folder, "blocks.nel"), os.path.join(folder, "ours.pcm")
    with open(raw, "wb") as f:
        f.write(blocks)
    out = subprocess.run([*nellydec, raw, "-o", pcm], check=True, capture_output=True, text=True).stdout
    return samples(pcm), out.strip()


with tempfile.TemporaryDirectory() as folder:
    print(f"{'signal':18} {'rate':>6} {'format':>6} {'samples':>8} {'RMS diff':>9} {'max diff':>8} {'signal RMS':>10}")
    cases = [(name, source, rate) for name, source in SIGNALS for rate in RATES]
    cases += [(SIGNALS[0][0], SIGNALS[0][1], rate) for rate in (11025, 44100)]
    for name, source, rate in cases:
        flv, ref = os.path.join(folder, "in.flv"), os.path.join(folder, "ref.pcm")
        ffmpeg("-f", "lavfi", "-i", source.format(rate=rate, seconds=SECONDS), "-c:a", "nellymoser", "-f", "flv", flv)
        ffmpeg("-i", flv, "-f", "s16le", "-c:a", "pcm_s16le", ref)
        blocks, formats = flv_blocks(flv)
        ours, _ = decode_ours(folder, blocks)
        theirs = samples(ref)
        n = min(len(ours), len(theirs))
        diff = [ours[i] - theirs[i] for i in range(n)]
        rms = math.sqrt(sum(d * d for d in diff) / n)
        level = math.sqrt(sum(s * s for s in theirs[:n]) / n)
        lengths = f"{len(ours)}" if len(ours) == len(theirs) else f"{len(ours)}/{len(theirs)}"
        print(f"{name:18} {rate:>6} {','.join(map(str, formats)):>6} {lengths:>8} {rms:>9.3f} {max(map(abs, diff)):>8} {level:>10.0f}")

    for rate in (16000, 44100):
        flv = os.path.join(folder, "long.flv")
        ffmpeg("-f", "lavfi", "-i", SIGNALS[4][1].format(rate=rate, seconds=180), "-c:a", "nellymoser", "-f", "flv", flv)
        blocks, _ = flv_blocks(flv)
        timings = [decode_ours(folder, blocks)[1] for _ in range(3)]
        print(f"3 minutes at {rate} Hz ({len(blocks) // 64} blocks): {min(timings, key=lambda t: float(t.split()[-2]))}")
