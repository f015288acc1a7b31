#!/usr/bin/env python3
"""Writes the web page's ZIP: the folder web/ as make web builds it, with
the licence beside the page:

    web/index.html   the page
    web/brennick.js  its one script (the program as WebAssembly inside)
    web/LICENSE      the licence

Its dates are the sources' date, as in BRENNICK.ZIP (dos_zip.py), and its
entries go in a fixed order with fixed modes, so one source gives the same
bytes on every build.
"""

import argparse
import datetime
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dos_zip import source_epoch  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the source tree (LICENSE)")
    parser.add_argument("--page", required=True, help="the page's folder (index.html, brennick.js)")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    date = datetime.datetime.fromtimestamp(source_epoch(args.source), datetime.timezone.utc)
    # ZIP keeps DOS times: two-second steps, from 1980 on.
    stamp = max(date.timetuple()[:6], (1980, 1, 1, 0, 0, 0))
    stamp = stamp[:5] + (stamp[5] - stamp[5] % 2,)
    entries = [
        ("web/", None),
        ("web/index.html", os.path.join(args.page, "index.html")),
        ("web/brennick.js", os.path.join(args.page, "brennick.js")),
        ("web/LICENSE", os.path.join(args.source, "LICENSE")),
    ]
    partial = args.output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, path in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix: the modes below
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
