#!/usr/bin/env python3
"""The shipped folder holds exactly the files a user needs, the manual's web pages in its
Manual folder as they are in the source, and its zip holds exactly that folder, byte for byte.

  shipped_test.py FOLDER ZIP MANUAL_SOURCE
"""
import os
import sys
import zipfile

folder, archive, manualSource = sys.argv[1:4]
pages = sorted(n for n in os.listdir(manualSource) if n.endswith(('.html', '.css')))
expected = sorted(['Quillora.exe', 'Installer.bpk', 'mpegdll.dll', 'quillora.sui', 'Stop.swf', 'Manual.chm'] +
                  ['Manual/' + page for page in pages])
failures = []

present = sorted(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, '/')
                 for root, _, names in os.walk(folder) for name in names)
if present != expected:
    failures.append(f'the folder holds {present}, not {expected}')
if 'index.html' not in pages:
    failures.append('the manual has no index.html')
for page in pages:
    with open(os.path.join(manualSource, page), 'rb') as a, open(os.path.join(folder, 'Manual', page), 'rb') as b:
        if a.read() != b.read():
            failures.append(f'Manual/{page} differs from its source')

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
