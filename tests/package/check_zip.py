#!/usr/bin/env python3
"""BRENNICK.ZIP, proved with the unzip a user has: its names and layout, its
LSM, its texts as a DOS screen shows them, the program it holds, and that its
bytes depend on the source alone (the date from SOURCE_DATE_EPOCH, the
commit, or the newest file when there is no git); and the folder of its
files unpacked that make dist puts beside it.

    check_zip.py ZIP BRENNICK.COM SOURCE_DIR UNPACKED_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ZIP, COM, SOURCE, UNPACKED = sys.argv[1:5]
DOS_ZIP = os.path.join(SOURCE, "packaging", "dos_zip.py")

FILES = [
    "APPINFO/BRENNICK.LSM",
    "BIN/BRENNICK.COM",
    "DOC/BRENNICK/BRENNICK.TXT",
    "DOC/BRENNICK/LICENSE.TXT",
]
TEXTS = [name for name in FILES if not name.endswith(".COM")]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy"]


def unzip(*args):
    return subprocess.run(["unzip", *args], capture_output=True, check=True).stdout


def build_zip(output, source=SOURCE, epoch=None, com=COM):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    subprocess.run([sys.executable, DOS_ZIP, "--source", source, "--version", "1.0", "--com", com,
                    "--output", output], env=env, check=True)
    with open(output, "rb") as f:
        return f.read()


def dates(path):
    with zipfile.ZipFile(path) as archive:
        return {info.date_time for info in archive.infolist()}


def dos_stamp(epoch):
    t = time.gmtime(epoch)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec - t.tm_sec % 2)


class Unpacked(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        unzip("-q", ZIP, "-d", cls.dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_holds_the_files_of_the_layout_and_no_other(self):
        # unzip -Z1 lists the names as stored.
        names = unzip("-Z1", ZIP).decode("ascii").split()
        self.assertEqual(sorted(n for n in names if not n.endswith("/")), FILES)
        for name in names:
            for part in name.rstrip("/").split("/"):
                self.assertRegex(part, r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$", f"{name}: not an 8.3 name")

    def test_entries_carry_dos_attributes(self):
        # An unzip on DOS gives each file the attributes stored with it: the
        # archive bit alone, as DOS sets it on a file it writes (no read-only,
        # hidden or system), and a folder its directory bit.
        with zipfile.ZipFile(ZIP) as archive:
            for info in archive.infolist():
                with self.subTest(name=info.filename):
                    self.assertEqual(info.create_system, 0, "attributes not stored as DOS ones")
                    self.assertEqual(info.external_attr & 0xFF, 0x10 if info.is_dir() else 0x20)

    def test_texts_are_dos_text(self):
        for name in TEXTS:
            data = self.read(name)
            with self.subTest(name=name):
                self.assertTrue(data.endswith(b"\r\n"))
                for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
                    self.assertNotIn(b"\n", line, f"line {number} ends without CR")
                    self.assertRegex(line, rb"^[ -~]*$", f"line {number} not plain ASCII")
                    self.assertLess(len(line), 80, f"line {number} has 80 columns or more")

    def test_program_is_the_one_built(self):
        with open(COM, "rb") as f:
            self.assertEqual(self.read("BIN/BRENNICK.COM"), f.read())

    def test_licence_and_guide_are_the_sources_ones(self):
        for name, source in [("DOC/BRENNICK/LICENSE.TXT", "LICENSE"), ("DOC/BRENNICK/BRENNICK.TXT", "doc/BRENNICK.TXT")]:
            with self.subTest(name=name), open(os.path.join(SOURCE, source), "rb") as f:
                self.assertEqual(self.read(name), f.read().replace(b"\n", b"\r\n"))
        self.assertIn(b"MIT", self.read("DOC/BRENNICK/BRENNICK.TXT"))

    def test_lsm_has_every_field(self):
        text = self.read("APPINFO/BRENNICK.LSM").decode("ascii").split("\r\n")
        self.assertEqual(text[0], "Begin4")
        self.assertEqual(text[-2:], ["End", ""])
        fields = dict(re.match(r"^([A-Za-z-]+): +(\S.*)$", line).groups() for line in text[1:-2])
        self.assertEqual(list(fields), LSM_FIELDS)
        self.assertEqual(fields["Version"], "1.0")
        self.assertEqual(fields["Copying-policy"], "MIT")
        self.assertRegex(fields["Entered-date"], r"^\d{4}-\d\d-\d\d$")
        self.assertIn("QBASIC", fields["Description"].upper())


class UnpackedBeside(unittest.TestCase):
    """What make dist copies beside the packages for a DOS user who copies
    files by hand: the ZIP's program and the texts beside it, each named by
    the guide (which says that LICENSE.TXT lies beside it)."""

    def test_holds_the_program_and_the_texts_the_guide_names(self):
        self.assertEqual(sorted(os.listdir(UNPACKED)), ["BRENNICK.COM", "BRENNICK.TXT", "LICENSE.TXT"])
        with open(os.path.join(UNPACKED, "BRENNICK.TXT"), "rb") as f:
            guide = f.read()
        with zipfile.ZipFile(ZIP) as archive:
            for name in ["BIN/BRENNICK.COM", "DOC/BRENNICK/BRENNICK.TXT", "DOC/BRENNICK/LICENSE.TXT"]:
                base = os.path.basename(name)
                with self.subTest(name=base), open(os.path.join(UNPACKED, base), "rb") as f:
                    self.assertEqual(f.read(), archive.read(name))
                    self.assertTrue(base.encode("ascii") in guide, f"the guide does not name {base}")


class Dates(unittest.TestCase):
    """Where the ZIP's dates come from, and that nothing else varies."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_the_packaged_zip_is_dated_by_the_last_commit(self):
        commit = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], capture_output=True,
                                text=True)
        if commit.returncode != 0 or not commit.stdout.strip():
            self.skipTest("the sources are not a git checkout")
        self.assertEqual(dates(ZIP), {dos_stamp(int(commit.stdout))})

    def test_a_second_build_gives_the_same_bytes(self):
        first = build_zip(os.path.join(self.dir, "one.zip"))
        # A program built later (a newer file time) must not matter when the
        # date comes from git.
        com = os.path.join(self.dir, "BRENNICK.COM")
        shutil.copy(COM, com)
        os.utime(com, (time.time() + 3600, time.time() + 3600))
        second = build_zip(os.path.join(self.dir, "two.zip"), com=com)
        self.assertEqual(first, second)
        with open(ZIP, "rb") as f:
            self.assertEqual(f.read(), first)

    def test_the_date_comes_from_the_source_not_the_clock(self):
        # Copies of the sources without git: the newest source file, here one
        # of patch/ or one of core/; the program's own (later) file time does
        # not count, nor does a build folder (one with a CMakeCache.txt)
        # among the sources.
        newest = 1700000000 + 86400 * 3 + 7

        def bare(name, newest_file):
            root = os.path.join(self.dir, name)
            for path, when in [("LICENSE", newest - 100), ("doc/BRENNICK.TXT", newest - 50), (newest_file, newest)]:
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                shutil.copy(os.path.join(SOURCE, path), os.path.join(root, path))
                os.utime(os.path.join(root, path), (when, when))
            return root

        bare_patch = bare("bare-patch", "patch/scan.cpp")
        bare_core = bare("bare-core", "core/messages.h")
        bare_built = bare("bare-built", "patch/scan.cpp")
        os.makedirs(os.path.join(bare_built, "build"))
        for name in ["CMakeCache.txt", "BRENNICK.COM"]:
            with open(os.path.join(bare_built, "build", name), "w"):
                pass  # written now: later than any source
        cases = [
            # (what, source tree, SOURCE_DATE_EPOCH, date expected)
            ("SOURCE_DATE_EPOCH over git", SOURCE, 1000000001, dos_stamp(1000000001)),
            ("SOURCE_DATE_EPOCH over file times", bare_patch, 1234567890, dos_stamp(1234567890)),
            ("no git: the newest file", bare_patch, None, dos_stamp(newest)),
            ("no git: the newest file, in core/", bare_core, None, dos_stamp(newest)),
            ("no git: a build folder is not sources", bare_built, None, dos_stamp(newest)),
            ("before 1980: DOS's first day", SOURCE, 0, (1980, 1, 1, 0, 0, 0)),
        ]
        for what, source, epoch, expected in cases:
            with self.subTest(what):
                out = os.path.join(self.dir, "case.zip")
                build_zip(out, source, epoch)
                self.assertEqual(dates(out), {expected})
                with zipfile.ZipFile(out) as archive:
                    lsm = archive.read("APPINFO/BRENNICK.LSM").decode("ascii")
                self.assertIn("Entered-date: %04d-%02d-%02d\r\n" % expected[:3], lsm)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
