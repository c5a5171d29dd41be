#!/usr/bin/env python3
"""movie-info and mute on the real movies of the probe corpus agree with its probe.json: frame
rectangles in pixels, and every listed sound tag muted in place with nothing else changed."""
import json, os, shutil, struct, subprocess, sys, tempfile

tool = sys.argv[1:]
corpus = os.path.join(os.environ["QUILLORA_SHARED"], "corpus", "swf-probe")
failures = []
MUTED = {"SoundStreamBlock": 555, "DefineButtonSound": 666}


def run(*args):
    return subprocess.run([*tool, *args], capture_output=True)


def check(condition, what):
    if not condition:
        failures.append(what)


def pixels(twips):
    return int(twips / 20)  # truncation toward zero, as the movie header is read


def expected_mute(original, tags):
    muted = bytearray(original)
    for tag in tags:
        offset = tag["offset"]
        word = struct.unpack_from("<H", original, offset)[0]
        if tag["tag"] in MUTED:
            struct.pack_into("<H", muted, offset, MUTED[tag["tag"]] << 6 | (word & 0x3F))
        elif tag["tag"] == "StartSound":
            muted[offset + tag["header_len"] + 2] = 0x20
    return bytes(muted)


probe = json.load(open(os.path.join(corpus, "probe.json")))
check(len(probe["files"]) >= 5, "the corpus lists its movies")
sound_tags_seen = set()
with tempfile.TemporaryDirectory() as folder:
    for entry in probe["files"]:
        name = entry["file"]
        path = os.path.join(corpus, name)
        p = run("movie-info", path)
        check(p.returncode == 0, f"movie-info {name} exits 0")
        info = json.loads(p.stdout)
        r = entry["frame_rect_twips"]
        uncompressed = entry["signature"] == "FWS"
        want = [pixels(r["xmin"]), pixels(r["ymin"]), pixels(r["xmax"]), pixels(r["ymax"])] if uncompressed else [0, 0, 0, 0]
        check(info == {"movie": uncompressed, "projector": False, "frameRect": want}, f"movie-info {name}: {info}")

        # Muting a compressed movie leaves it as it is; the FWS copy gets every sound tag muted.
        copy = os.path.join(folder, name)
        shutil.copyfile(path, copy)
        original = open(copy, "rb").read()
        p = run("mute", copy)
        check(p.returncode == (0 if uncompressed else 1), f"mute {name} exit code {p.returncode}")
        if not uncompressed:
            check(open(copy, "rb").read() == original, f"mute leaves compressed {name} unchanged")
        fws = os.path.join(folder, "fws-" + entry["sound_tag_offsets_file"])
        shutil.copyfile(os.path.join(corpus, entry["sound_tag_offsets_file"]), fws)
        original = open(fws, "rb").read()
        check(run("mute", fws).returncode == 0, f"mute {fws}")
        muted = open(fws, "rb").read()
        check(muted == expected_mute(original, entry["sound_tags"]), f"mute {entry['sound_tag_offsets_file']} patches exactly the listed tags")
        check(run("mute", fws).returncode == 0 and open(fws, "rb").read() == muted, f"muting {name} twice changes nothing")
        sound_tags_seen.update((t["tag"], t["in_sprite"], t["header_len"]) for t in entry["sound_tags"])

check(("SoundStreamBlock", True, 6) in sound_tags_seen, "the corpus has long stream blocks inside sprites")
for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
