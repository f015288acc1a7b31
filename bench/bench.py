#!/usr/bin/env python3
"""Measures brennick and prints one table; `make bench` runs it.

Every timed figure is the median of several runs, and the runs of the things
compared alternate, so that they meet the same machine. The page cache is warm
for all of them: each reads a file that was just written or read. Nothing here
is a test; the figures are only marked against their targets.

    bench.py --build DIR [--markdown FILE] [--work DIR]
"""

import argparse
import datetime
import os
import platform
import pty
import re
import select
import shutil
import statistics
import subprocess
import sys
import time

SAMPLE_SIZE = 254799
BIG_SIZE = 1 << 30
BIG_MIN_FREE = 4 << 30
KEYS = b"\r\r"  # Enter at the prompt, then a key for the final wait
PATCHED = b"*.* \x00"
COPY_BUFFER = 2048
BLOCK = 4096
PATTERN_LENGTH = 5
MIB = 1 << 20

SAMPLE_RUNS = 15
BIG_RUNS = 3
CROWDS = (10000, 100000)  # the other files of the crowded folders
PEER_RATIO_TARGET = 1.0
IDLE_SECONDS = 5.0
IDLE_PROMPTS = 3
RSS_TARGET_KIB = 2048
# Peak resident memory moves between runs of the same file by a few dozen
# pages (how many pages of the shared libraries get mapped in): two sizes
# count as "the same" when they differ by no more than the sample's own
# spread, or by this much when that spread is smaller.
RSS_SAME_KIB = 64
RSS_SAMPLE_RUNS = 9


def fail(message):
    sys.exit("bench: " + message)


def program_line(name):
    """A line brennick prints, by its name in core/messages.h, its one home."""
    messages = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core", "messages.h")
    with open(messages, encoding="ascii") as f:
        found = re.search(r'^constexpr char ' + name + r'\[\] = "(.*)";', f.read(), re.MULTILINE)
    if found is None:
        fail("core/messages.h has no line " + name)
    return found.group(1).encode("ascii")


PATCH_COMPLETE = program_line("kComplete")


class Bench:
    def __init__(self, build, work):
        self.build = os.path.abspath(build)
        self.work = os.path.abspath(work)
        self.brennick = os.path.join(self.build, "brennick")
        self.make_sample = os.path.join(self.build, "make_sample")
        self.nofsync = os.path.join(self.build, "libnofsync.so")
        for path in (self.brennick, self.make_sample, self.nofsync):
            if not os.access(path, os.X_OK) and not os.path.exists(path):
                fail("missing " + path + " (run `make bench`)")
        for tool in ("strace", "dd", "cp", "grep"):
            if shutil.which(tool) is None:
                fail("needs " + tool + " (tools/install-deps.sh installs it)")
        self.gnu_time = shutil.which("time")
        if self.gnu_time is None:
            fail("needs GNU time on PATH (tools/install-deps.sh installs it)")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.keys = os.path.join(self.work, "keys")
        with open(self.keys, "wb") as f:
            f.write(KEYS)
        self.rows = []
        self.notes = []
        self.last_cpu = (0.0, 0.0)
        self.run_number = 0

    # ---- inputs -------------------------------------------------------------

    def sample(self, name, size, position=None):
        """A stand-in QBASIC.EXE; "*.TXT" at the 1-based position (default: middle)."""
        path = os.path.join(self.work, name)
        args = [self.make_sample, path, "--size", str(size)]
        if position is not None:
            args += ["--at", str(position)]
        subprocess.run(args, check=True)
        return path

    def fresh_folder(self, master):
        """A folder whose QBASIC.EXE is the master file, linked, not copied.

        brennick renames QBASIC.EXE and only reads it afterwards, so the
        master's bytes are never changed and no untimed copy is needed."""
        self.run_number += 1
        folder = os.path.join(self.work, "run%d" % self.run_number)
        os.mkdir(folder)
        os.link(master, os.path.join(folder, "QBASIC.EXE"))
        return folder

    # ---- running ------------------------------------------------------------

    def run_brennick(self, folder, position, env=None, wrap=()):
        """One whole patch; gives the seconds it took. Checks that it patched."""
        out_path = os.path.join(folder, "out.txt")
        with open(self.keys, "rb") as keys, open(out_path, "wb") as out:
            seconds, self.last_cpu = run_process(list(wrap) + [self.brennick], cwd=folder, stdin=keys,
                                                 stdout=out, stderr=subprocess.STDOUT, env=env)
        with open(out_path, "rb") as out:
            if PATCH_COMPLETE not in out.read():
                fail("brennick did not patch in " + folder)
        with open(os.path.join(folder, "QBASIC.EXE"), "rb") as exe:
            exe.seek(position - 1)
            if exe.read(len(PATCHED)) != PATCHED:
                fail("the patched bytes are not where expected in " + folder)
        return seconds

    def timed(self, *commands, cwd=None):
        """Runs the commands one after the other; gives the seconds in all."""
        total, cpu = 0.0, (0.0, 0.0)
        for command in commands:
            seconds, used = run_process(command, stdout=subprocess.DEVNULL, cwd=cwd)
            total += seconds
            cpu = (cpu[0] + used[0], cpu[1] + used[1])
        self.last_cpu = cpu
        return total

    def row(self, number, measure, result, target="no target", status="-"):
        self.rows.append((str(number), measure, result, target, status))

    # ---- 1. the sample against cp --------------------------------------------

    def sample_against_cp(self):
        master = self.sample("sample.exe", SAMPLE_SIZE)
        position = SAMPLE_SIZE // 2 + 1
        ours, cps = [], []
        for _ in range(SAMPLE_RUNS):
            folder = self.fresh_folder(master)
            ours.append(self.run_brennick(folder, position))
            cps.append(self.timed(["cp", master, os.path.join(folder, "COPY.EXE")]))
            shutil.rmtree(folder)
        b, c = statistics.median(ours), statistics.median(cps)
        self.row(1, "Whole patch of the 254,799-byte sample, Enter from redirected input", ms(b))
        self.row(1, "`cp` of the same file", ms(c))
        self.row(1, "Ratio brennick / cp", "%.1fx" % (b / c))
        self.notes.append(
            "1: brennick commits what it writes (fsync of each file and of the folder); `cp` "
            "commits nothing, so most of the ratio is the cost of durability (see 6).")
        return master, position

    # ---- 2. one GiB against the dd floor and cp + grep -----------------------

    def big_file(self):
        free = shutil.disk_usage(self.work).free
        if free < BIG_MIN_FREE:
            message = "skipped: %.1f GiB free in %s, 4 GiB needed" % (free / (1 << 30), self.work)
            print("bench: 1 GiB figures " + message, file=sys.stderr)
            self.row(2, "1 GiB file, pattern in its last block", message,
                     "within 1.15x of the dd floor", "not measured")
            return None, None
        # The last block of the scan reaches the end of the file; the text
        # sits in its final hundred bytes.
        position = BIG_SIZE - 100
        master = self.sample("big.exe", BIG_SIZE, position)
        ours, floors, by_hand = [], [], []
        our_cpu, floor_cpu = [], []
        for _ in range(BIG_RUNS):
            folder = self.fresh_folder(master)
            ours.append(self.run_brennick(folder, position))
            our_cpu.append(self.last_cpu)
            shutil.rmtree(folder)

            copy = os.path.join(self.work, "copy.bin")
            floors.append(self.timed(
                ["dd", "if=" + master, "of=" + copy, "bs=%d" % COPY_BUFFER, "conv=fsync", "status=none"],
                ["dd", "if=" + copy, "of=/dev/null", "bs=%d" % BLOCK, "status=none"]))
            floor_cpu.append(self.last_cpu)
            os.unlink(copy)

            by_hand.append(self.timed(["cp", master, copy],
                                      ["grep", "-boaiF", "-m1", "*.TXT", copy]))
            os.unlink(copy)
        b, f, h = statistics.median(ours), statistics.median(floors), statistics.median(by_hand)
        ratio = b / f
        self.row(2, "1 GiB file, pattern in its last block: brennick", sec(b))
        self.row(2, "dd floor: `dd bs=2048 conv=fsync` copy + `dd bs=4096` read", sec(f))
        self.row(2, "Ratio brennick / dd floor", "%.2fx" % ratio, "within 1.15x",
                 met(ratio <= 1.15))
        self.row(2, "CPU time, user + system: brennick / dd floor",
                 "%s + %s / %s + %s" % (sec(statistics.median(c[0] for c in our_cpu)),
                                        sec(statistics.median(c[1] for c in our_cpu)),
                                        sec(statistics.median(c[0] for c in floor_cpu)),
                                        sec(statistics.median(c[1] for c in floor_cpu))))
        self.row(2, "`cp` + `grep -boaiF -m1 '*.TXT'` (by hand, nothing committed)", sec(h))
        self.row(2, "Ratio brennick / cp + grep", "%.2fx" % (b / h))
        return master, position

    # ---- 3. system calls per MiB ---------------------------------------------

    def syscalls(self):
        """Counts for two sizes; their difference per MiB leaves out the start-up."""
        small_mib, large_mib = 4, 36
        counts = {}
        for mib in (small_mib, large_mib):
            size = mib * MIB
            position = size - 100
            master = self.sample("calls%d.exe" % mib, size, position)
            folder = self.fresh_folder(master)
            log = os.path.join(self.work, "strace%d.txt" % mib)
            self.run_brennick(folder, position, wrap=["strace", "-f", "-c", "-o", log])
            counts[mib] = strace_counts(log)
            shutil.rmtree(folder)
            os.unlink(master)
        names = set(counts[small_mib]) | set(counts[large_mib])
        per_mib = {n: (counts[large_mib].get(n, 0) - counts[small_mib].get(n, 0)) / (large_mib - small_mib)
                   for n in names}
        blocks = MIB / (BLOCK - PATTERN_LENGTH)  # the scan's blocks overlap by the pattern
        copies = MIB / COPY_BUFFER
        expected = {"read": copies + blocks, "write": copies, "lseek": blocks}
        for name, what in (("read", "one per 2048 bytes copied + one per 4091-byte step of the scan"),
                           ("write", "one per 2048 bytes copied"),
                           ("lseek", "one per 4091-byte step of the scan")):
            got = per_mib.get(name, 0)
            self.row(3, "System calls per MiB: %s (%s)" % (name, what), "%.1f" % got,
                     "%.1f" % expected[name], met(abs(got - expected[name]) <= 1))
        others = sum(v for n, v in per_mib.items() if n not in expected)
        detail = ", ".join("%s %.1f" % (n, v) for n, v in sorted(per_mib.items())
                           if n not in expected and v)
        self.row(3, "System calls per MiB: all others", "%.1f" % others + (" (%s)" % detail if detail else ""),
                 "0", met(abs(others) < 1))
        self.notes.append(
            "4: GNU time's \"Maximum resident set size\" of whole patches, the median of %d runs for "
            "the sample and %d for the 1 GiB file; \"the same\" means within the sample's own spread "
            "from run to run (at least %d KiB)." % (RSS_SAMPLE_RUNS, BIG_RUNS, RSS_SAME_KIB))
        self.notes.append(
            "3: `strace -f -c` of whole patches of a %d MiB and a %d MiB file, the pattern in "
            "the last block; the difference divided by %d MiB." % (small_mib, large_mib, large_mib - small_mib))

    # ---- 4. peak resident memory --------------------------------------------

    def peak_memory(self, sample, sample_position, big, big_position):
        def rss(master, position, runs):
            figures = []
            for _ in range(runs):
                folder = self.fresh_folder(master)
                report = os.path.join(self.work, "time.txt")
                self.run_brennick(folder, position, wrap=[self.gnu_time, "-v", "-o", report])
                with open(report) as f:
                    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
                if not match:
                    fail("GNU time gave no maximum resident set size")
                figures.append(int(match.group(1)))
                shutil.rmtree(folder)
            return figures

        small_runs = rss(sample, sample_position, RSS_SAMPLE_RUNS)
        small = statistics.median(small_runs)
        spread = max(small_runs) - min(small_runs)
        self.row(4, "Peak resident memory, the sample", kib(small) + ", runs spread over %d KiB" % spread,
                 "under 2 MiB", met(small < RSS_TARGET_KIB))
        if big is None:
            self.row(4, "Peak resident memory, 1 GiB file", "skipped (disk space)", "the same as the sample",
                     "not measured")
            return
        large = statistics.median(rss(big, big_position, BIG_RUNS))
        same = abs(large - small) <= max(RSS_SAME_KIB, spread)
        self.row(4, "Peak resident memory, 1 GiB file", kib(large), "under 2 MiB and the same as the sample",
                 met(large < RSS_TARGET_KIB and same))

    # ---- 5. an idle prompt on a pseudo-terminal ------------------------------

    def idle_prompt(self, sample):
        prompts = []
        for _ in range(IDLE_PROMPTS):
            folder = self.fresh_folder(sample)
            pid, fd = pty.fork()
            if pid == 0:
                try:
                    os.chdir(folder)
                    os.execv(self.brennick, [self.brennick])
                finally:
                    os._exit(127)
            prompts.append((pid, fd, folder))
        for pid, fd, _ in prompts:
            read_until(fd, b"any other key to abort...", 10)
        # All of them idle at their prompts at once: one five-second window.
        before = [cpu_seconds(pid) for pid, _, _ in prompts]
        woken_before = [wake_ups(pid) for pid, _, _ in prompts]
        start = time.monotonic()
        deadline = start + IDLE_SECONDS
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd for _, fd, _ in prompts], [], [], deadline - time.monotonic())
            for fd in ready:
                drain(fd)
        after = [cpu_seconds(pid) for pid, _, _ in prompts]
        woken = statistics.median(a - b for a, b in zip([wake_ups(pid) for pid, _, _ in prompts], woken_before))
        wall = time.monotonic() - start
        for pid, fd, folder in prompts:
            os.write(fd, b"x")  # any key but Enter aborts and changes nothing
            read_until(fd, None, 10)
            os.close(fd)
            _, status = os.waitpid(pid, 0)
            if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
                fail("brennick at an idle prompt did not end with exit code 0")
            shutil.rmtree(folder)
        ticks = [(a[0] - b[0]) for a, b in zip(after, before)]
        exact = [(a[1] - b[1]) for a, b in zip(after, before) if a[1] is not None and b[1] is not None]
        tick_share = statistics.median(ticks) / wall * 100
        result = "%.2f%% of a core by utime + stime" % tick_share
        share = tick_share
        if len(exact) == len(prompts):
            # The finer reading; the figure marked is the larger of the two.
            exact_share = statistics.median(exact) / wall * 100
            share = max(share, exact_share)
            result += ", %.2f%% by on-CPU time (%.2f ms in %.1f s)" % (
                exact_share, statistics.median(exact) * 1000, wall)
        self.row(5, "CPU used by an idle prompt on a pseudo-terminal, 5 s", result, "under 0.1% of a core",
                 met(share < 0.1))
        self.row(5, "Wake-ups of an idle prompt, 5 s", "%d" % woken, "0", met(woken == 0))
        self.notes.append(
            "5: %d prompts idle side by side on pseudo-terminals; utime + stime from /proc/PID/stat "
            "(clock ticks of %.0f ms) over the window, the median of the prompts; the on-CPU time from "
            "/proc/PID/schedstat is the finer reading of the same; the larger is marked. Wake-ups are the "
            "context switches of /proc/PID/status (voluntary and not) over the window, the median of the "
            "prompts." % (IDLE_PROMPTS, 1000 / clock_ticks()))

    # ---- 6. the cost of durability -------------------------------------------

    def durability(self, sample, position):
        no_sync = dict(os.environ, LD_PRELOAD=self.nofsync)
        # The shim must really take every flush away, or the figure means nothing.
        folder = self.fresh_folder(sample)
        log = os.path.join(self.work, "strace-nofsync.txt")
        self.run_brennick(folder, position, env=no_sync, wrap=["strace", "-f", "-c", "-o", log])
        shutil.rmtree(folder)
        left = {n: c for n, c in strace_counts(log).items() if n in ("fsync", "fdatasync", "syncfs", "sync")}
        if left:
            fail("the fsync shim left flushes in place: %r" % left)
        folder = self.fresh_folder(sample)
        log = os.path.join(self.work, "strace-sync.txt")
        self.run_brennick(folder, position, wrap=["strace", "-f", "-c", "-o", log])
        shutil.rmtree(folder)
        flushes = strace_counts(log).get("fsync", 0)

        synced, unsynced = [], []
        for _ in range(SAMPLE_RUNS):
            folder = self.fresh_folder(sample)
            synced.append(self.run_brennick(folder, position))
            shutil.rmtree(folder)
            folder = self.fresh_folder(sample)
            unsynced.append(self.run_brennick(folder, position, env=no_sync))
            shutil.rmtree(folder)
        s, u = statistics.median(synced), statistics.median(unsynced)
        self.row(6, "The sample with fsync (%d fsync calls: files and folder)" % flushes, ms(s))
        self.row(6, "The sample without fsync (flushes made no-ops by a preloaded shim)", ms(u))
        self.row(6, "Cost of durability", "%s (%.1fx)" % (ms(s - u), s / u))
        self.notes.append(
            "6: the program has no switch to skip its flushes; bench/nofsync.cpp, preloaded, makes "
            "fsync, fdatasync, syncfs and sync return at once. strace confirms that none is left.")

    # ---- 7. the by-hand peer, alone and among 10,000 files ---------------------

    def peer(self, folder, position):
        """What a careful user does by hand: a backup that keeps the original's
        owner, mode and times, the text replaced in place, everything committed.
        Gives the seconds it took; checks that it patched."""
        seconds = self.timed(["cp", "-p", "QBASIC.EXE", "QBASIC.BAK"],
                             ["perl", "-0777", "-pi", "-e", r"s/\*\.TXT/*.* \x00/i", "QBASIC.EXE"],
                             ["sync"], cwd=folder)
        with open(os.path.join(folder, "QBASIC.EXE"), "rb") as exe:
            exe.seek(position - 1)
            if exe.read(len(PATCHED)) != PATCHED:
                fail("the by-hand peer did not patch in " + folder)
        return seconds

    def crowded_folder(self, others):
        """A folder of `others` empty files, kept for every run among them."""
        self.run_number += 1
        folder = os.path.join(self.work, "crowd%d" % self.run_number)
        os.mkdir(folder)
        for i in range(others):
            with open(os.path.join(folder, "FILE%05d.DAT" % i), "wb"):
                pass
        return folder

    def against_peer(self, master, position, others):
        """Paired runs of brennick and the peer in one folder: medians of both."""
        folder = self.crowded_folder(others)
        exe = os.path.join(folder, "QBASIC.EXE")
        ours, peers = [], []
        for _ in range(SAMPLE_RUNS):
            for measure, into in ((self.run_brennick, ours), (self.peer, peers)):
                os.link(master, exe)
                into.append(measure(folder, position))
                for name in ("QBASIC.EXE", "QBASIC.BAK", "QBASIC.$$$", "out.txt"):
                    if os.path.exists(os.path.join(folder, name)):
                        os.unlink(os.path.join(folder, name))
        return folder, statistics.median(ours), statistics.median(peers)

    def listings(self, folder, master, position):
        """How many times one run reads the whole folder: a listing ends with a
        getdents64 that gives nothing more."""
        exe = os.path.join(folder, "QBASIC.EXE")
        os.link(master, exe)
        log = os.path.join(self.work, "strace-listings.txt")
        self.run_brennick(folder, position, wrap=["strace", "-f", "-e", "trace=getdents64", "-o", log])
        with open(log) as f:
            ends = sum(1 for line in f if re.search(r"getdents64\(.*\)\s*=\s*0$", line))
        for name in ("QBASIC.EXE", "QBASIC.BAK", "out.txt"):
            os.unlink(os.path.join(folder, name))
        return ends

    def by_hand(self, master, position):
        alone_folder, ours_alone, peer_alone = self.against_peer(master, position, 0)
        listings_alone = self.listings(alone_folder, master, position)
        shutil.rmtree(alone_folder)
        self.row(7, "Whole patch of the sample, QBASIC.EXE alone in its folder: brennick", ms(ours_alone))
        self.row(7, "By hand there: `cp -p` to QBASIC.BAK, `perl -0777 -pi`, `sync`", ms(peer_alone))
        self.row(7, "Ratio brennick / by hand, alone", "%.2fx" % (ours_alone / peer_alone))
        self.row(7, "Listings of the whole folder in one run, alone", str(listings_alone), "at most 1",
                 met(listings_alone <= 1))
        for crowd in CROWDS:
            crowd_folder, ours_crowd, peer_crowd = self.against_peer(master, position, crowd)
            listings = self.listings(crowd_folder, master, position)
            shutil.rmtree(crowd_folder)
            ratio_crowd = ours_crowd / peer_crowd
            others = format(crowd, ",")
            self.row(7, "Whole patch of the sample among %s other files: brennick" % others, ms(ours_crowd))
            self.row(7, "By hand among %s other files" % others, ms(peer_crowd))
            self.row(7, "Ratio brennick / by hand among %s files" % others, "%.2fx" % ratio_crowd,
                     "at most %.1fx" % PEER_RATIO_TARGET, met(ratio_crowd <= PEER_RATIO_TARGET))
            self.row(7, "Listings of the whole folder in one run among %s files" % others, str(listings),
                     "0", met(listings == 0))
        self.notes.append(
            "7: each folder is made once (the crowded ones with %s empty files) and serves all the runs in "
            "it, brennick and the by-hand peer alternating, %d runs each, QBASIC.EXE linked in afresh for "
            "each; `sync` commits every file system, as brennick commits its files and folder. A small "
            "folder is listed; a large one is asked for each spelling of the three names instead, so its "
            "size costs nothing. The listings are counted with `strace -e trace=getdents64`: each ends "
            "with a call that returns nothing more (the one read of a folder's start that tells whether it "
            "ignores case ends before that)." % (" and ".join(format(c, ",") for c in CROWDS), SAMPLE_RUNS))

    # ---- report --------------------------------------------------------------

    def machine(self):
        cpu = "unknown"
        try:
            with open("/proc/cpuinfo") as f:
                for line in f:
                    if line.startswith("model name"):
                        cpu = line.split(":", 1)[1].strip()
                        break
        except OSError:
            pass
        # df names ext4 as such, where stat -f sees only the ext2/ext3 magic.
        df = subprocess.run(["df", "--output=fstype,source", self.work], capture_output=True,
                            text=True).stdout.split()[-2:]
        fs, device = (df[0], df[1:]) if len(df) == 2 else ("?", [])
        compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[:1]
        return [
            ("Processors (nproc)", str(os.cpu_count() if not hasattr(os, "sched_getaffinity")
                                       else len(os.sched_getaffinity(0)))),
            ("CPU", cpu),
            ("Kernel", platform.system() + " " + platform.release()),
            ("Bench folder", "%s: %s on %s" % (os.path.relpath(self.work, os.getcwd()), fs,
                                               device[0] if device else "?")),
            ("Compiler", compiler[0] if compiler else "?"),
            ("Date", datetime.date.today().isoformat()),
        ]

    def report(self):
        lines = ["| # | Measure | Result | Target | Status |", "|---|---|---|---|---|"]
        lines += ["| %s |" % " | ".join(r) for r in self.rows]
        return lines


def run_process(command, **popen_args):
    """Runs one command to its end: (wall seconds, (user, system) CPU seconds)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, **popen_args)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        fail("%s ended with %d" % (" ".join(command), process.returncode))
    return seconds, (usage.ru_utime, usage.ru_stime)


def strace_counts(log):
    counts = {}
    with open(log) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 5 or not fields[0][0].isdigit() or fields[-1] == "total":
                continue
            counts[fields[-1]] = int(fields[3])
    return counts


def clock_ticks():
    return os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """(utime + stime in seconds, on-CPU seconds from schedstat or None)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime and stime: fields 14 and 15
    exact = None
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            exact = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        pass
    return ticks / clock_ticks(), exact


def wake_ups(pid):
    """How often the process has been switched out so far, voluntarily or not."""
    count = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                count += int(line.split()[1])
    return count


def drain(fd):
    try:
        return os.read(fd, 4096)
    except OSError:
        return b""


def read_until(fd, text, timeout):
    """Reads the terminal until text appears (or, for None, until it closes)."""
    seen = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], deadline - time.monotonic())
        if not ready:
            continue
        chunk = drain(fd)
        if not chunk:
            if text is None:
                return seen
            break
        seen += chunk
        if text is not None and text in seen:
            return seen
    fail("no %r from brennick on its terminal" % (text or "end"))


def ms(seconds):
    return "%.2f ms" % (seconds * 1000)


def sec(seconds):
    return "%.2f s" % seconds


def kib(k):
    return "%d KiB (%.2f MiB)" % (k, k / 1024)


def met(ok):
    return "met" if ok else "**not met**"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work")
    parser.add_argument("--markdown")
    args = parser.parse_args()
    bench = Bench(args.build, args.work or os.path.join(args.build, "bench-data"))

    print("bench: 1/7 the sample against cp", file=sys.stderr)
    sample, sample_position = bench.sample_against_cp()
    print("bench: 2/7 1 GiB against the dd floor and cp + grep", file=sys.stderr)
    big, big_position = bench.big_file()
    print("bench: 3/7 system calls", file=sys.stderr)
    bench.syscalls()
    print("bench: 4/7 peak resident memory", file=sys.stderr)
    bench.peak_memory(sample, sample_position, big, big_position)
    if big is not None:
        os.unlink(big)
    print("bench: 5/7 an idle prompt", file=sys.stderr)
    bench.idle_prompt(sample)
    print("bench: 6/7 durability", file=sys.stderr)
    bench.durability(sample, sample_position)
    print("bench: 7/7 by hand, alone and among %s files" % " and ".join(format(c, ",") for c in CROWDS),
          file=sys.stderr)
    bench.by_hand(sample, sample_position)

    machine = bench.machine()
    table = bench.report()
    print()
    for name, value in machine:
        print("%-20s %s" % (name + ":", value))
    print()
    print("\n".join(table))

    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write("# Benchmarks\n\n")
            f.write("Written by `make bench` (bench/bench.py); run it again to measure this machine. "
                    "Timed figures are medians: %d runs for the sample, %d for the 1 GiB file, the "
                    "things compared run alternately in the same session with a warm page cache. "
                    "The binary is a Release build of its own (build-bench/).\n\n"
                    % (SAMPLE_RUNS, BIG_RUNS))
            f.write("## Machine\n\n")
            for name, value in machine:
                f.write("- %s: %s\n" % (name, value))
            f.write("\n## Figures\n\n")
            f.write("\n".join(table) + "\n")
            f.write("\n## How each was measured\n\n")
            notes = bench.notes + [
                "2: the dd floor makes the system calls this design must make (a read and a write "
                "per 2048 bytes, then a read per 4096 bytes) and commits the copy as brennick does; "
                "brennick also seeks once per block and searches every byte."]
            for note in sorted(notes, key=lambda n: int(n.split(":", 1)[0])):
                f.write("- " + note + "\n")
        print("\nbench: written to " + args.markdown, file=sys.stderr)
    shutil.rmtree(bench.work, ignore_errors=True)


if __name__ == "__main__":
    main()
