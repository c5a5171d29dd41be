#!/usr/bin/env python3
"""Runs mpegplay as users do: --pcm writes the decoded stream, the wave mapper plays to the end,
a bad file exits 1 with the player's error text and code, wrong arguments exit 2."""
import os, struct, subprocess, sys, tempfile

tool = sys.argv[1:]  # the program, after the emulator that runs it
corpus = os.path.join(os.environ.get("QUILLORA_SHARED", "../../shared"), "corpus", "mp3")
failures = []

def run(*args):
    return subprocess.run([*tool, *args], capture_output=True, timeout=300)

def check(condition, what):
    if not condition:
        failures.append(what)

with tempfile.TemporaryDirectory() as folder:
    out = os.path.join(folder, "out.pcm")
    p = run(os.path.join(corpus, "ILL2_layer3.bit"), "--pcm", out)
    check(p.returncode == 0, "--pcm exits 0")
    check(b"Length: 240 ms" in p.stdout, "prints the length: %r" % p.stdout)
    ref = open(os.path.join(corpus, "ILL2_layer3.pcm"), "rb").read()
    got = open(out, "rb").read() if os.path.exists(out) else b""
    check(len(got) == len(ref), "PCM size %d, reference %d" % (len(got), len(ref)))
    if len(got) == len(ref):
        a = struct.unpack("<%dh" % (len(got) // 2), got)
        b = struct.unpack("<%dh" % (len(ref) // 2), ref)
        check(max(abs(x - y) for x, y in zip(a, b)) <= 2, "PCM matches the reference")

    p = run(os.path.join(corpus, "l3-si_block.bit"))
    check(p.returncode == 0 and b"Length: 1671 ms" in p.stdout, "wave mapper: %r %r" % (p.returncode, p.stdout))

    p = run(os.path.join(folder, "missing.mp3"))
    check(p.returncode == 1 and b"Input stream error (code 3)" in p.stdout, "missing file: %r" % p.stdout)
    p = run()
    check(p.returncode == 2 and b"usage" in p.stderr, "no arguments")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
