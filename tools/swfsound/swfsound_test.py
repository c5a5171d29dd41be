#!/usr/bin/env python3
"""Runs swfsound as users do: a movie with an event sound on its second frame gives raw 44.1 kHz
stereo PCM of the asked frames, with the sound where the frame starts; a file that is no movie
exits 1 naming it; bad arguments exit 2 with the usage."""
import os, struct, subprocess, sys, tempfile

tool = sys.argv[1:]  # the program, after the emulator that runs it when it is a Windows program
failures = []

def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)

def check(condition, what):
    if not condition:
        failures.append(what)

def tag(code, body):
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body

def movie(tags):
    rect = bytes([0x40, 0x00, 0x00, 0x00, 0x00])  # 8 bits per field, all zero
    body = rect + struct.pack("<HH", 12 << 8, 2) + tags
    return b"FWS" + bytes([10]) + struct.pack("<I", 8 + len(body)) + body

samples = 200
raw16_mono_44k = 3 << 4 | 3 << 2 | 2
define = tag(14, struct.pack("<HBI", 1, raw16_mono_44k, samples) + struct.pack("<h", 1234) * samples)
start = tag(15, struct.pack("<HB", 1, 0))
show, end = tag(1, b""), b"\0\0"
frame = 3675  # samples per frame at 12 fps

with tempfile.TemporaryDirectory() as folder:
    swf = os.path.join(folder, "sound.swf")
    with open(swf, "wb") as f:
        f.write(movie(define + show + start + show + end))
    out = os.path.join(folder, "out.pcm")
    p = run(swf, "--frames", "3", "-o", out)
    check(p.returncode == 0, f"mixes a movie (exit {p.returncode}, {p.stderr!r})")
    pcm = open(out, "rb").read() if os.path.exists(out) else b""
    check(len(pcm) == 3 * frame * 4, f"3 frames of 16-bit stereo at 44.1 kHz ({len(pcm)} bytes)")
    values = struct.unpack(f"<{len(pcm) // 2}h", pcm)
    if len(values) == 3 * frame * 2:
        check(values[2 * frame - 2:2 * frame + 2] == (0, 0, 1234, 1234), "the sound starts with the second frame")
        check(values[2 * (frame + samples)] == 0, "and ends after its samples")
    bad = os.path.join(folder, "bad.swf")
    with open(bad, "wb") as f:
        f.write(b"this is no movie")
    p = run(bad, "--frames", "1", "-o", out)
    check(p.returncode == 1 and b"bad.swf" in p.stderr, "a file that is no movie exits 1 naming it")
    for args in ([], [swf], [swf, "-o", out], [swf, "--frames", "x", "-o", out], [swf, "--frames", "-1", "-o", out]):
        p = run(*args)
        check(p.returncode == 2 and b"usage" in p.stderr, f"bad arguments {args[1:]} exit 2 with the usage")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
