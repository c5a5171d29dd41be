#!/usr/bin/env python3
"""The shipped folder holds exactly the files a user needs, and its zip holds exactly that
folder, byte for byte.

  shipped_test.py FOLDER ZIP
"""
import os
import sys
import zipfile

folder, archive = sys.argv[1:3]
expected = sorted(['Quillora.exe', 'Installer.bpk', 'mpegdll.dll', 'quillora.sui', 'Stop.swf', 'Manual.chm'])
failures = []

present = sorted(os.listdir(folder))
if present != expected:
    failures.append(f'the folder holds {present}, not {expected}')

with zipfile.ZipFile(archive) as z:
    files = sorted(n for n in z.namelist() if not n.endswith('/'))
    wanted = sorted('Quillora/' + name for name in expected)
    if files != wanted:
        failures.append(f'the zip holds {files}, not {wanted}')
    for name in set(files) & set(wanted):
        with open(os.path.join(folder, name.split('/', 1)[1]), 'rb') as f:
            if z.read(name) != f.read():
                failures.append(f'{name} in the zip differs from the folder')

for name in present:
    if os.path.getsize(os.path.join(folder, name)) == 0:
        failures.append(f'{name} is empty')

for failure in failures:
    print('FAILED:', failure)
sys.exit(1 if failures else 0)
