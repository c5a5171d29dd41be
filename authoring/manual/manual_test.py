#!/usr/bin/env python3
"""The user manual: every page is in the contents and in the compiled help file, and every
link between pages leads to a page (and anchor) that exists.

  manual_test.py SOURCE_FOLDER MANUAL.chm
"""
import os
import re
import sys

source, chm = sys.argv[1:3]
failures = []


def Read(name):
    with open(os.path.join(source, name), encoding='utf-8') as f:
        return f.read()


project = Read('Manual.hhp')
files = project.split('[FILES]', 1)[1].split()
pages = [f for f in files if f.endswith('.html')]
anchors = {page: set(re.findall(r'<a name="([^"]+)"', Read(page))) for page in pages}

contents = Read('Manual.hhc')
for page in pages:
    if f'value="{page}"' not in contents:
        failures.append(f'{page} is not in the contents')

linkers = {name: Read(name) for name in pages + ['Manual.hhc', 'Manual.hhk']}
for name, text in linkers.items():
    for target in re.findall(r'(?:href|name="Local" value)="([^"]+)"', text):
        if re.match(r'[a-z]+:', target):
            continue
        page, _, anchor = target.partition('#')
        if page not in files:
            failures.append(f'{name} links to {page}, which is not a file of the manual')
        elif anchor and anchor not in anchors.get(page, ()):
            failures.append(f'{name} links to {target}, which has no such anchor')

with open(chm, 'rb') as f:
    compiled = f.read()
if compiled[:4] != b'ITSF':
    failures.append(f'{chm} is no compiled help file')
for name in files:
    if b'/' + name.encode() not in compiled:
        failures.append(f'{name} is missing from {chm}')

for failure in failures:
    print('FAILED:', failure)
sys.exit(1 if failures else 0)
