#!/usr/bin/env python3
"""Writes a zip of a directory that two builds of one commit give byte for
byte: members in sorted order, each with the one time stamp given and a
mode that depends on the file alone (0755 for directories and programs,
0644 otherwise), and no extra fields (zip tools put the file's change and
access times there, which no build controls).

    reproducible_zip.py OUTPUT DIRECTORY TOP SECONDS

DIRECTORY/TOP and everything in it goes into OUTPUT as TOP/...; SECONDS
since the epoch is the members' time (UTC, as zip has no time zone).
"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    output, directory, top, seconds = sys.argv[1:]
    stamp = time.gmtime(max(int(seconds), 315532800))[:6]  # zip begins in 1980
    members = []
    for parent, directories, files in os.walk(os.path.join(directory, top)):
        directories.sort()
        relative = os.path.relpath(parent, directory)
        members.append((relative + "/", None))
        members.extend((os.path.join(relative, name), os.path.join(parent, name))
                       for name in sorted(files))
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in members:
            info = zipfile.ZipInfo(name, stamp)
            info.create_system = 3  # Unix, so that the modes below count
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
                continue
            executable = os.stat(path).st_mode & 0o111
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
