#!/usr/bin/env python3
"""quillora-pack build, list, extract, stub-image, movie-info, mute and unprojector as users run
them: a project built from small stand-ins for the shipped files, read back through the other
commands, and the refusals (missing movies or name, hostile entry names, damaged packages)."""
import json, os, struct, subprocess, sys, tempfile, zlib

tool = sys.argv[1:]
failures = []


def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)


def check(condition, what):
    if not condition:
        failures.append(what)


def tag(code, body):
    return struct.pack("<H", code << 6 | len(body)) + body


def movie(tags):
    rect = bytes([0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00])  # 550 x 400 pixels
    body = rect + struct.pack("<HH", 0x0C00, 1) + tags
    return b"FWS\x06" + struct.pack("<I", 8 + len(body)) + body


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def raw_package(stub, entries, saver_name):
    """A package written by hand: (name, compressed bytes) entries, CR LF directory, trailer."""
    body, lines = stub, []
    for name, data in entries:
        lines += [name, str(len(body)), str(len(data))]
        body += data
    directory = "".join(line + "\r\n" for line in lines + [saver_name]).encode("latin-1")
    return body + directory + struct.pack("<ii", len(body), len(directory))


loud = movie(tag(19, b"sound block") + tag(1, b"") + tag(0, b""))
quiet = movie(tag(555, b"sound block") + tag(1, b"") + tag(0, b""))
stub = b"MZ fake stub" + bytes(20)

with tempfile.TemporaryDirectory() as folder:
    j = lambda *names: os.path.join(folder, *names)
    os.mkdir(j("program"))
    write(j("program", "Installer.bpk"), stub)
    write(j("program", "mpegdll.dll"), b"MZ mpeg")
    write(j("program", "Flash.bpk"), b"MZ flash")
    swf = write(j("a.swf"), loud)
    exe = write(j("player.exe"), b"MZ projector" + loud + b"abcd" + struct.pack("<I", len(loud)))
    song = write(j("song.MP3"), b"ID3 song")

    def project(name, movies, saver_name, sound=False):
        text = "[Settings]\r\nEnableMovieSound=%d\r\n" % sound
        if movies:
            text += "[FlashList]\r\n" + "".join("Flash%d=%s\r\n" % (i, m) for i, m in enumerate(movies))
        text += "[MusicList]\r\nMusic0=%s\r\n[SaverInformation]\r\nSaverName=%s\r\n" % (song, saver_name)
        return write(j(name), text.encode("latin-1"))

    # Build: two movies (one in a projector), muted because movie sound is off; one music file.
    package = j("out", "Setup Saver.exe")
    os.mkdir(j("out"))
    p = run("build", project("p.qlp", [swf, exe], "Py Saver = 1"), "-o", package, "--from", j("program"))
    check(p.returncode == 0, f"build exits 0: {p.stderr}")
    progress = [line for line in p.stderr.decode().splitlines() if line.startswith("progress")]
    check(progress == ["progress %d%%" % (11 * n) for n in range(1, 8)], f"one progress line per step: {progress}")
    check(read(package)[-1] == 0, "the package ends in 0")

    p = run("list", package)
    check(p.returncode == 0, "list exits 0")
    listing = json.loads(p.stdout)
    names = [e["name"] for e in listing["entries"]]
    check(names == ["Setup.dat", "mpegdll.dll", "Flash.bpk", "Flash0.swf", "Flash1.swf", "Music0.MP3"], f"entry names {names}")
    check(listing["stubSize"] == len(stub) and listing["saverName"] == "Py Saver = 1", "stub size and saver name")
    check(listing["entries"][2]["size"] == 0 and listing["entries"][2]["offset"] == listing["entries"][3]["offset"], "Flash.bpk left out")

    p = run("extract", package, j("x"))
    check(p.returncode == 0, f"extract exits 0: {p.stderr}")
    check(sorted(os.listdir(j("x"))) == sorted(n for n in names if n != "Flash.bpk"), "extract writes the included entries")
    check(read(j("x", "Flash0.swf")) == quiet and read(j("x", "Flash1.swf")) == quiet, "movies are muted copies")
    check(read(j("x", "Music0.MP3")) == b"ID3 song" and read(j("x", "mpegdll.dll")) == b"MZ mpeg", "music and library")
    setup = read(j("x", "Setup.dat")).decode("latin-1")
    check("EnableMovieSound=0" in setup and "SaverName=Py Saver = 1" in setup and "Flash1=" in setup, "Setup.dat describes the saver")

    for flag, marker in (("--player", 1), ("--uninstaller", 0)):
        image = j("image" + flag)
        check(run("stub-image", package, image, flag).returncode == 0, f"stub-image {flag}")
        check(read(image) == stub + bytes([marker]), f"stub-image {flag} is the stub and marker {marker}")

    # With Flash included and movie sound on, the movies keep their sound.
    p = run("build", project("loud.qlp", [swf], "Loud", sound=True), "-o", package, "--from", j("program"), "--include-flash", "--threads", "1")
    check(p.returncode == 0, f"build --include-flash: {p.stderr}")
    check(run("extract", package, j("y")).returncode == 0 and read(j("y", "Flash0.swf")) == loud and read(j("y", "Flash.bpk")) == b"MZ flash", "sound kept, flash included")

    # Refusals name what is missing and write nothing.
    for name, movies, saver_name, message in (("none.qlp", [], "S", b"no movies"), ("noname.qlp", [swf], "", b"no saver name"),
                                              ("badmovie.qlp", [j("program", "mpegdll.dll")], "S", b"neither")):
        target = j("refused.exe")
        p = run("build", project(name, movies, saver_name), "-o", target, "--from", j("program"))
        check(p.returncode == 1 and message in p.stderr and not os.path.exists(target), f"build refuses {name}: {p.stderr}")
    p = run("build", project("p2.qlp", [swf], "S"), "-o", j("refused.exe"), "--from", j("nowhere"))
    check(p.returncode == 1 and b"Installer.bpk" in p.stderr and not os.path.exists(j("refused.exe")), f"missing stub: {p.stderr}")

    # Hostile or damaged packages: refused with an error, nothing written outside the target folder.
    packed = zlib.compress(b"data", 9)
    for name, data, message in (
        ("../evil.txt", raw_package(stub, [("Setup.dat", packed), ("mpegdll.dll", packed), ("Flash.bpk", b""), ("../evil.txt", packed)], "S"), b"plain file name"),
        ("damaged", raw_package(stub, [("Setup.dat", packed[:-3]), ("mpegdll.dll", packed), ("Flash.bpk", b"")], "S"), b"Damaged"),
        ("garbage", b"not a package at all", b"not a valid package"),
    ):
        bad = write(j("bad.exe"), data)
        p = run("extract", bad, j("z", "inner"))
        check(p.returncode == 1 and message in p.stderr, f"extract refuses {name}: {p.stderr}")
        check(not os.path.exists(j("z", "evil.txt")) and not os.path.exists(j("evil.txt")), f"nothing escapes for {name}")
    check(run("list", j("bad.exe")).returncode == 1, "list refuses garbage")

    # Folders, files and saver names in the code page: "Café €" on Windows' 1252, the same
    # characters as UTF-8 bytes elsewhere.
    code_page = "cp1252" if len(tool) > 1 else "utf-8"
    for name in ("Caf\u00e9 \u20ac", "\u0152\u0161"):
        os.makedirs(j(name, "program"))
        for shipped in ("Installer.bpk", "mpegdll.dll"):
            write(j(name, "program", shipped), read(j("program", shipped)))
        named_swf = write(j(name, name + ".swf"), loud)
        named_project = write(j(name, name + ".qlp"), ("[FlashList]\r\nFlash0=%s\r\n[SaverInformation]\r\nSaverName=%s\r\n"
                                                       % (named_swf, name)).encode(code_page))
        named_package = j(name, name + " Setup.exe")
        p = run("build", named_project, "-o", named_package, "--from", j(name, "program"))
        check(p.returncode == 0, f"build with {name!r}: {p.stderr}")
        listing = json.loads(run("list", named_package).stdout.decode(code_page))
        check(listing["saverName"] == name, f"saver name {name!r}: {listing['saverName']!r}")
        p = run("extract", named_package, j(name, name))
        check(p.returncode == 0 and read(j(name, name, "Flash0.swf")) == loud, f"extract into {name!r}: {p.stderr}")

    # Movie commands.
    info = json.loads(run("movie-info", exe).stdout)
    check(info == {"movie": False, "projector": True, "frameRect": [0, 0, 0, 0]}, f"movie-info projector {info}")
    info = json.loads(run("movie-info", swf).stdout)
    check(info == {"movie": True, "projector": False, "frameRect": [0, 0, 550, 400]}, f"movie-info movie {info}")
    check(run("unprojector", exe, j("out.swf")).returncode == 0 and read(j("out.swf")) == loud, "unprojector")
    p = run("unprojector", swf, j("none.swf"))
    check(p.returncode == 1 and not os.path.exists(j("none.swf")), "unprojector refuses a non-projector")
    copy = write(j("copy.swf"), loud)
    check(run("mute", copy).returncode == 0 and read(copy) == quiet, "mute")
    check(run("mute", j("missing.swf")).returncode == 1, "mute of a missing file fails")
    check(run("movie-info", j("missing.swf")).returncode == 1, "movie-info of a missing file fails")

for args in [("build",), ("build", "p.qlp"), ("stub-image", "a", "b"), ("extract", "a"), ("mute",), ("unprojector", "a")]:
    p = run(*args)
    check(p.returncode == 2 and b"usage" in p.stderr, f"usage for {args}")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
