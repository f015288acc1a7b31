#!/usr/bin/env python3
"""Writes brennick-windows.zip, the Windows program for a user who unzips it:

    brennick-windows/brennick.exe  the program
    brennick-windows/README.TXT    README.md's Windows section, as Windows text
    brennick-windows/LICENSE.TXT   the licence, as Windows text

The texts have CR LF line ends. Its dates are the sources' date, as in
BRENNICK.ZIP (dos_zip.py), and its entries go in a fixed order with fixed
attributes, so one source and one program give the same bytes on every
build.
"""

import argparse
import datetime
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_zip import source_epoch  # noqa: E402

FOLDER = "brennick-windows/"


def windows_section(readme):
    """README.md's section "## Windows", to the next section or the end, as
    plain text: its heading a title, code marks left out."""
    lines = readme.splitlines()
    try:
        start = lines.index("## Windows")
    except ValueError:
        sys.exit("README.md has no section '## Windows'")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    body = "\n".join(lines[start + 1:end]).strip("\n").replace("`", "")
    return "Brennick for Windows\n====================\n\n" + body + "\n"


def windows_text(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree (README.md, LICENSE)")
    parser.add_argument("--program", required=True, help="brennick.exe")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    date = datetime.datetime.fromtimestamp(source_epoch(args.source), datetime.timezone.utc)
    # ZIP keeps DOS times: two-second steps, from 1980 on.
    stamp = max(date.timetuple()[:6], (1980, 1, 1, 0, 0, 0))
    stamp = stamp[:5] + (stamp[5] - stamp[5] % 2,)
    with open(os.path.join(args.source, "README.md"), encoding="utf-8") as f:
        readme = windows_text(windows_section(f.read()))
    with open(os.path.join(args.source, "LICENSE"), encoding="utf-8") as f:
        licence = windows_text(f.read())
    with open(args.program, "rb") as f:
        program = f.read()
    entries = [
        (FOLDER, None),
        (FOLDER + "brennick.exe", program),
        (FOLDER + "README.TXT", readme),
        (FOLDER + "LICENSE.TXT", licence),
    ]
    partial = args.output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 0  # MS-DOS: the attribute byte below
            if data is None:
                info.external_attr = 0x10  # a directory
                archive.writestr(info, b"")
            else:
                info.external_attr = 0x20  # archive, as a file just written
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data, compresslevel=9)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
