#!/usr/bin/env python3
"""Runs swftrace as users do: a corpus movie prints its trace output over the asked frames; a
file that is not a movie exits 1 naming it; bad arguments exit 2 with the usage."""
import os, subprocess, sys, tempfile

tool = sys.argv[1:]  # the program, after the emulator that runs it when it is a Windows program
failures = []
corpus = os.path.join(os.environ["QUILLORA_SHARED"], "corpus", "avm1")

def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)

def check(condition, what):
    if not condition:
        failures.append(what)

def expected(case):
    with open(os.path.join(corpus, case, "output.txt"), "rb") as f:
        return f.read().replace(b"\r\n", b"\n")

for case, frames in (("array_trivial", "1"), ("closure_scope", "1"), ("goto_both_ways1", "2")):
    p = run(os.path.join(corpus, case, "test.swf"), "--frames", frames)
    check(p.returncode == 0 and p.stdout.replace(b"\r\n", b"\n") == expected(case), f"{case} prints the reference trace")

with tempfile.TemporaryDirectory() as folder:
    bad = os.path.join(folder, "bad.swf")
    with open(bad, "wb") as f:
        f.write(b"this is no movie")
    p = run(bad)
    check(p.returncode == 1 and b"bad.swf" in p.stderr, "a file that is no movie exits 1 naming it")
    p = run(os.path.join(folder, "missing.swf"))
    check(p.returncode == 1 and b"missing.swf" in p.stderr, "a missing file exits 1 naming it")
    movie = os.path.join(corpus, "typeof", "test.swf")
    for args in ([], [movie, "--frames"], [movie, "--frames", "0"], [movie, "--bogus"], [movie, movie]):
        p = run(*args)
        check(p.returncode == 2 and b"usage" in p.stderr, f"bad arguments {args[1:]} exit 2 with the usage")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
