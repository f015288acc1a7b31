#!/usr/bin/env python3
"""Makes brennick-windows.zip as make dist does, checks it, and makes it again:

    check_zip.py --program brennick.exe --source SOURCE --scratch DIR

Its entries, in order: the folder, brennick.exe (the very bytes of the
build's), README.TXT and LICENSE.TXT, both Windows text (CR LF, nothing but
ASCII); the README says how to install, run, undo and meet SmartScreen; and
the ZIP made once more from the same program and sources is the same to the
byte. Prints each failure; exits 1 when there was one.
"""

import argparse
import os
import subprocess
import sys
import zipfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()

    os.makedirs(args.scratch, exist_ok=True)

    def make(name):
        path = os.path.join(args.scratch, name)
        subprocess.run([sys.executable, os.path.join(args.source, "packaging", "windows_zip.py"), "--source",
                        args.source, "--program", args.program, "--output", path], check=True)
        return path

    made = make("brennick-windows.zip")
    with zipfile.ZipFile(made) as archive:
        names = archive.namelist()
        check(names == ["brennick-windows/", "brennick-windows/brennick.exe", "brennick-windows/README.TXT",
                        "brennick-windows/LICENSE.TXT"], "the entries are %s" % names)
        with open(args.program, "rb") as f:
            check(archive.read("brennick-windows/brennick.exe") == f.read(), "brennick.exe is the build's")
        for name in ("README.TXT", "LICENSE.TXT"):
            text = archive.read("brennick-windows/" + name)
            check(b"\n" not in text.replace(b"\r\n", b""), name + " ends every line with CR LF")
            check(all(byte < 0x80 for byte in text), name + " is ASCII")
        readme = archive.read("brennick-windows/README.TXT").decode("ascii")
        for said in ("Extract All", "PATH", "cmd.exe", "PowerShell", "SmartScreen", "del QBASIC.EXE",
                     "ren QBASIC.BAK QBASIC.EXE", ".\\brennick.exe"):
            check(said in readme, "README.TXT says " + said)

    again = make("again.zip")
    with open(made, "rb") as first, open(again, "rb") as second:
        check(first.read() == second.read(), "the ZIP made again is the same to the byte")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
