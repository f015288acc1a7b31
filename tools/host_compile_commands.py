#!/usr/bin/env python3
"""Copies a build's compile_commands.json without the 16-bit compiles (the
core again and the DOS platform, with gcc's -m16 options), which clang-tidy
cannot take. make lint runs it.

    host_compile_commands.py BUILD/compile_commands.json OUT.json
"""
import json
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        commands = json.load(f)
    host = [c for c in commands if " -m16 " not in c.get("command", " ".join(c.get("arguments", [])))]
    with open(sys.argv[2], "w") as f:
        json.dump(host, f, indent=1)


if __name__ == "__main__":
    main()
