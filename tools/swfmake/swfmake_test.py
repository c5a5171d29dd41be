#!/usr/bin/env python3
"""Every movie description of the repository becomes a movie that swfrender reads and whose
frames change; a bad description exits with a message instead of writing a movie.

  swfmake_test.py SWFRENDER DESCRIPTION.json ...
"""
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
render, descriptions = sys.argv[1], sys.argv[2:]
failures = []


def Make(description, out):
    return subprocess.run([sys.executable, os.path.join(here, 'swfmake.py'), description, out], capture_output=True)


with tempfile.TemporaryDirectory() as folder:
    for description in descriptions:
        name = os.path.basename(description)
        movie = os.path.join(folder, name + '.swf')
        made = Make(description, movie)
        if made.returncode != 0:
            failures.append(f'{name}: {made.stderr.decode()}')
            continue
        with open(description, encoding='utf-8') as f:
            frames = json.load(f)['frames']
        pictures = []
        for frame in (1, frames // 2):
            png = os.path.join(folder, f'{name}-{frame}.png')
            shown = subprocess.run([render, movie, '-o', png, '--frames', str(frame)], capture_output=True)
            if shown.returncode != 0:
                failures.append(f'{name}: swfrender frame {frame} failed: {shown.stderr.decode()}')
                break
            with open(png, 'rb') as f:
                pictures.append(f.read())
        if len(pictures) == 2 and pictures[0] == pictures[1]:
            failures.append(f'{name}: frame 1 and frame {frames // 2} are the same picture')

    bad = os.path.join(folder, 'bad.json')
    with open(bad, 'w') as f:
        json.dump({'size': [10, 10], 'rate': 12, 'frames': 1, 'background': 'blue', 'shapes': {}, 'layers': []}, f)
    made = Make(bad, os.path.join(folder, 'bad.swf'))
    if made.returncode == 0 or b'bad colour' not in made.stderr or os.path.exists(os.path.join(folder, 'bad.swf')):
        failures.append('a bad colour does not stop swfmake with a message')

for failure in failures:
    print('FAILED:', failure)
sys.exit(1 if failures else 0)
