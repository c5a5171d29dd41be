#!/usr/bin/env python3
"""Runs swfrender as users do: a corpus movie becomes a PNG of the asked size; a file that is
not a movie exits 1 with a message; bad arguments exit 2 with the usage."""
import os, struct, subprocess, sys, tempfile

tool = sys.argv[1:]  # the program, after the emulator that runs it when it is a Windows program
failures = []
movie = os.path.join(os.environ["QUILLORA_SHARED"], "corpus", "swf", "ruffle-visual-layers", "movie.swf")

def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)

def check(condition, what):
    if not condition:
        failures.append(what)

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])

with tempfile.TemporaryDirectory() as folder:
    out = os.path.join(folder, "out.png")
    p = run(movie, "-o", out, "--size", "110x80", "--frames", "3", "--quality", "2", "--scale-mode", "1", "--background", "0x336699")
    check(p.returncode == 0, f"renders a movie (exit {p.returncode}, {p.stderr!r})")
    check(png_size(out) == (110, 80), "writes a PNG of the asked size")
    p = run(movie, "-o", out)
    check(p.returncode == 0 and png_size(out) == (550, 400), "default size is the movie's own")
    bad = os.path.join(folder, "bad.swf")
    with open(bad, "wb") as f:
        f.write(b"this is no movie")
    p = run(bad, "-o", out)
    check(p.returncode == 1 and b"bad.swf" in p.stderr, "a file that is no movie exits 1 naming it")
    p = run(os.path.join(folder, "missing.swf"), "-o", out)
    check(p.returncode == 1 and b"missing.swf" in p.stderr, "a missing file exits 1 naming it")
    for args in ([], [movie], [movie, "-o", out, "--quality", "3"], [movie, "-o", out, "--size", "10"], [movie, "-o", out, "--frames", "0"]):
        p = run(*args)
        check(p.returncode == 2 and b"usage" in p.stderr, f"bad arguments {args[1:]} exit 2 with the usage")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
