#!/usr/bin/env python3
"""Runs quillora-pack as users do: its JSON must parse and carry the files' values; wrong
arguments exit 2 with the usage on standard error; asking for help prints it and exits 0."""
import json, os, subprocess, sys, tempfile

tool = sys.argv[1:]  # the program, after the emulator that runs it when it is a Windows program
failures = []

def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)

def check(condition, what):
    if not condition:
        failures.append(what)

with tempfile.TemporaryDirectory() as folder:
    project = os.path.join(folder, "p.qlp")
    with open(project, "wb") as f:
        f.write(b'[Settings]\r\nMovieSize=2\r\nMovieBackgroundColor=$00FF8000\r\n'
                b'[FlashList]\r\nFlash1=C:\\M\\b "x".swf\r\nFlash0=C:\\M\\a=\xe4.swf\r\n'
                b'[SaverInformation]\r\nSaverName=Nice\tSaver\r\n')
    p = run("info", project)
    check(p.returncode == 0, "info exits 0")
    info = json.loads(p.stdout.decode("latin-1"))
    check(info["ok"] is True, "info ok")
    check(info["settings"]["MovieSize"] == 2 and info["settings"]["MovieBackgroundColor"] == "$00FF8000", "info settings")
    check(info["settings"]["ExitMouseMove"] is True and info["settings"]["EnableMovieSound"] is True, "info booleans")
    check(info["flash"] == ['C:\\M\\b "x".swf', "C:\\M\\a=\xe4.swf"], "info flash list in file order")
    check(info["music"] == [] and info["saverName"] == "Nice\tSaver", "info music and name")

    bad = os.path.join(folder, "bad.qlp")
    with open(bad, "wb") as f:
        f.write(b"[Settings]\r\nMovieBackgroundColor=redish\r\n")
    check(json.loads(run("info", bad).stdout)["ok"] is False, "info reports a failed load")

    p = run("playlist", project)
    play = json.loads(p.stdout.decode("latin-1"))
    check(p.returncode == 0 and "EnableMovieSound" not in play["settings"], "playlist settings")
    check(play["settings"]["ExitMouseMove"] is False and play["settings"]["MovieQuality"] == 0, "playlist defaults")
    check(play["movies"] == info["flash"], "playlist movies")

    missing = run("playlist", os.path.join(folder, "none.ini"))
    check(missing.returncode == 0 and json.loads(missing.stdout)["movies"] == [], "missing file is processed")

for args in [(), ("info",), ("info", "a", "b"), ("nonsense", "x")]:
    p = run(*args)
    check(p.returncode == 2 and b"usage" in p.stderr and p.stdout == b"", f"usage for {args}")

for args in [("--help",), ("-h",), ("help",)]:
    p = run(*args)
    check(p.returncode == 0 and b"usage: quillora-pack" in p.stdout and b"quillora-pack build" in p.stdout
          and p.stderr == b"", f"help for {args}")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
