#!/usr/bin/env python3
"""Writes BRENNICK.ZIP, the DOS program in the FreeDOS package layout:

    APPINFO/BRENNICK.LSM       the package's description (LSM)
    BIN/BRENNICK.COM           the program
    DOC/BRENNICK/BRENNICK.TXT  the user's guide
    DOC/BRENNICK/LICENSE.TXT   the licence

Names are 8.3 and upper case; the texts are DOS text (plain ASCII, CR LF,
under 80 columns). Every date in it is the source's date, not the build's:
SOURCE_DATE_EPOCH when set, else the time of the last commit, else (sources
without git) the newest of the source files. Entries go in a fixed order with
fixed attributes, so one source gives the same bytes on every build.
With --unpacked DIR it also writes the ZIP's program and texts side by side
into DIR (BRENNICK.COM, BRENNICK.TXT, LICENSE.TXT), the same bytes as in the
ZIP, for a DOS user who copies files by hand (make dist): what the guide
names is there too.
"""

import argparse
import datetime
import os
import subprocess
import sys
import zipfile


# Without git, the newest file of the sources, whatever folder it is in, as
# the last commit would date them: git's own folder, build folders (a
# CMakeCache.txt in them; the program's file time is the build's) and
# Python's caches are not sources.
NOT_SOURCES = {".git", "__pycache__"}


def newest_source_time(source):
    newest = 0
    for top, folders, names in os.walk(source):
        folders[:] = [name for name in folders if name not in NOT_SOURCES
                      and not os.path.exists(os.path.join(top, name, "CMakeCache.txt"))]
        for name in names:
            newest = max(newest, int(os.lstat(os.path.join(top, name)).st_mtime))
    return newest


def source_epoch(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        if out:
            return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        pass
    return newest_source_time(source)


def dos_text(name, text):
    """The text with CR LF line ends; fails on what a DOS screen cannot show."""
    lines = text.replace("\r\n", "\n").rstrip("\n").split("\n")
    for number, line in enumerate(lines, 1):
        if any(not (" " <= c <= "~") for c in line):
            sys.exit(f"dos_zip: {name}:{number}: not plain ASCII")
        if len(line) >= 80:
            sys.exit(f"dos_zip: {name}:{number}: 80 columns or more")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def lsm(version, stamp):
    fields = [
        ("Title", "Brennick"),
        ("Version", version),
        ("Entered-date", "%04d-%02d-%02d" % stamp[:3]),
        ("Description", "Patches QBASIC.EXE, the MS-DOS 5.0 editor, to offer *.* for *.TXT"),
        ("Keywords", "edit, qbasic, patch, filespec, dos"),
        ("Author", "the Brennick authors"),
        ("Maintained-by", "the Brennick authors"),
        ("Platforms", "DOS"),
        ("Copying-policy", "MIT"),
    ]
    return "Begin4\n" + "".join(f"{key}: {value}\n" for key, value in fields) + "End\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree (doc/, LICENSE)")
    parser.add_argument("--version", required=True)
    parser.add_argument("--com", required=True, help="the built BRENNICK.COM")
    parser.add_argument("--output", required=True)
    parser.add_argument("--unpacked", help="also write the program and the texts into this folder")
    args = parser.parse_args()

    guide = os.path.join(args.source, "doc", "BRENNICK.TXT")
    licence = os.path.join(args.source, "LICENSE")
    epoch = source_epoch(args.source)
    date = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    # ZIP keeps DOS times: two-second steps, from 1980 on.
    stamp = max(date.timetuple()[:6], (1980, 1, 1, 0, 0, 0))
    stamp = stamp[:5] + (stamp[5] - stamp[5] % 2,)

    with open(args.com, "rb") as f:
        program = f.read()
    with open(guide, encoding="ascii") as f:
        guide_text = dos_text("BRENNICK.TXT", f.read())
    with open(licence, encoding="ascii") as f:
        licence_text = dos_text("LICENSE", f.read())

    entries = [
        ("APPINFO/", None),
        ("APPINFO/BRENNICK.LSM", dos_text("BRENNICK.LSM", lsm(args.version, stamp))),
        ("BIN/", None),
        ("BIN/BRENNICK.COM", program),
        ("DOC/", None),
        ("DOC/BRENNICK/", None),
        ("DOC/BRENNICK/BRENNICK.TXT", guide_text),
        ("DOC/BRENNICK/LICENSE.TXT", licence_text),
    ]
    partial = args.output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS: the attributes below are DOS ones
            if data is None:
                info.external_attr = 0x10  # directory
                archive.writestr(info, b"")
            else:
                info.external_attr = 0x20  # archive bit, as DOS sets it
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)
    os.replace(partial, args.output)
    if args.unpacked:
        os.makedirs(args.unpacked, exist_ok=True)
        for name, data in entries:
            if data is not None and not name.startswith("APPINFO/"):
                with open(os.path.join(args.unpacked, os.path.basename(name)), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main()
