"""What a user might write in Python instead: os.path.realpath and
shlex.quote, one write per line.

    peer_python.py FOLDER LIST OUT
"""
import os
import shlex
import sys


def main():
    folder, listing, out = sys.argv[1:4]
    with open(listing, "rb") as f:
        names = f.read().split(b"\0")[:-1]
    with open(out, "w", encoding="utf-8", errors="surrogateescape") as script:
        script.write("#!/bin/sh\n\n")
        for index, name in enumerate(names, 1):
            path = os.path.join(folder, os.fsdecode(name))
            leaf = os.path.basename(os.path.realpath(path))
            script.write(f"cp {shlex.quote(leaf)} /backup/{index}.bak\n")


main()
