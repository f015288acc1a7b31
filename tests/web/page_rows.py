#!/usr/bin/env python3
"""The page itself in headless Chromium, each row in a browser of its own:
a file picked (or dropped) on the page opened from its file, keys typed on
its screen, the lines it shows, the downloads it offers; and a folder opened
on the page served from this machine's loopback, the origin-private file
system standing in for the folder picker (which a headless browser cannot
click), with a step the browser refuses.

    page_rows.py --page WEB_DIR --root SOURCES --sample MAKE_SAMPLE ROW

Exit code 77 (a skip) when the page, Chromium or Python's websockets are
missing.
"""
import argparse
import asyncio
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
AT = 100000  # where the samples hold "*.TXT"

try:
    import devtools
except ImportError as error:  # no websockets
    print("skipped: %s (Debian's python3-websockets)" % error)
    sys.exit(SKIP)


class RowFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise RowFailed(what)


class Row:
    """What a row works with: the program's lines, samples, a browser."""

    def __init__(self, args, scratch):
        self.args = args
        self.scratch = scratch
        self.browser = None
        self.server = None
        text = subprocess.run(
            ["node", "-e", "console.log(JSON.stringify(require(process.argv[1]).programText(process.argv[2])))",
             os.path.join(HERE, "harness.js"), args.root],
            check=True, capture_output=True, text=True).stdout
        self.t = json.loads(text)

    def sample(self, *options):
        path = os.path.join(self.scratch, "sample-%d" % len(os.listdir(self.scratch)))
        subprocess.run([self.args.sample, path, *options], check=True)
        with open(path, "rb") as f:
            return f.read()

    def lines_after(self, *lines):
        """The screen's rows for the banner and then these lines, as the
        80 columns show them."""
        rows = []
        for line in [*self.t["kBanner"], *lines]:
            rows.extend([line[i:i + 80] for i in range(0, len(line), 80)] or [""])
        return rows

    def ending(self, line):
        return [line, "", "", self.t["kFinalPrompt"]]

    def report(self, message, place):
        return ["", self.t[message] + self.t["kReportModule"] + self.t[place], "", self.t["kReportPrompt"]]

    async def open_browser(self):
        self.browser = devtools.Browser()
        await self.browser.start()
        self.downloads = os.path.join(self.scratch, "downloads")
        os.mkdir(self.downloads)
        await self.browser.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
                                eventsEnabled=True)

    async def open_file_page(self):
        await self.open_browser()
        await self.browser.navigate("file://" + os.path.join(os.path.abspath(self.args.page), "index.html"))

    async def open_served_page(self):
        """The page from a server on the loopback: the origin-private file
        system needs an origin, which a page opened from a file has not."""
        handler = functools.partial(QuietHandler, directory=os.path.abspath(self.args.page))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        await self.open_browser()
        await self.browser.navigate("http://127.0.0.1:%d/index.html" % self.server.server_address[1])

    async def js(self, expression):
        return await self.browser.evaluate(expression)

    async def until(self, expression, what, timeout=60):
        """Waits until a JavaScript expression is true in the page."""
        deadline = asyncio.get_running_loop().time() + timeout
        while not await self.js(expression):
            if asyncio.get_running_loop().time() > deadline:
                raise RowFailed("the page never came to this: %s\nits screen:\n%s" % (what, await self.screen_text()))
            await asyncio.sleep(0.05)

    async def screen_text(self):
        return await self.js("document.getElementById('text').textContent")

    async def screen(self):
        rows = (await self.screen_text()).split("\n")
        while rows and rows[-1] == "":
            rows.pop()
        return rows

    async def until_screen_shows(self, line):
        await self.until("document.getElementById('text').textContent.split('\\n').includes(%s)" % json.dumps(line),
                         "the screen shows %r" % line)

    async def until_ended(self):
        await self.until("document.getElementById('status').textContent !== ''", "the run has ended")

    async def pick(self, name, data):
        """Picks a file through the page's file input, as a user would."""
        path = os.path.join(self.scratch, "picked")
        os.makedirs(path, exist_ok=True)
        path = os.path.join(path, name)
        with open(path, "wb") as f:
            f.write(data)
        document = await self.browser.page("DOM.getDocument")
        node = await self.browser.page("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#file")
        await self.browser.page("DOM.setFileInputFiles", nodeId=node["nodeId"], files=[path])

    async def press(self, key, code, virtual, text=None):
        await self.until("window.brennickPage.waitingForKey()", "the program waits for a key")
        event = dict(key=key, code=code, windowsVirtualKeyCode=virtual, nativeVirtualKeyCode=virtual)
        if text is not None:
            event["text"] = text
        await self.browser.page("Input.dispatchKeyEvent", type="keyDown", **event)
        await self.browser.page("Input.dispatchKeyEvent", type="keyUp", **event)

    async def enter(self):
        await self.press("Enter", "Enter", 13, "\r")

    async def space(self):
        await self.press(" ", "Space", 32, " ")

    async def downloads_offered(self):
        return await self.js("!document.getElementById('downloads').hidden")

    async def download(self, link, name):
        """Clicks a download link; the bytes that arrived under its name."""
        seen = len(self.browser.events)
        await self.js("document.getElementById(%s).click()" % json.dumps(link))
        await self.browser.event(lambda m: m.get("method") == "Browser.downloadProgress"
                                 and m["params"]["state"] == "completed" and self.browser.events.index(m) >= seen)
        path = os.path.join(self.downloads, name)
        check(os.path.exists(path), "no download named %s (there are %s)" % (name, os.listdir(self.downloads)))
        with open(path, "rb") as f:
            return f.read()

    # The origin-private file system, as the folder a user opened.
    async def folder_write(self, files):
        for name, data in files.items():
            await self.js("""(async () => {
                const directory = await navigator.storage.getDirectory();
                const handle = await directory.getFileHandle(%s, {create: true});
                const writable = await handle.createWritable();
                await writable.write(Uint8Array.from(atob(%s), (c) => c.charCodeAt(0)));
                await writable.close();
            })()""" % (json.dumps(name), json.dumps(base64.b64encode(data).decode())))

    async def folder_files(self):
        listing = await self.js("""(async () => {
            const directory = await navigator.storage.getDirectory();
            const files = {};
            for await (const [name, handle] of directory.entries()) {
                const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                let text = '';
                for (const byte of bytes) text += String.fromCharCode(byte);
                files[name] = btoa(text);
            }
            return files;
        })()""")
        return {name: base64.b64decode(data) for name, data in listing.items()}

    async def open_folder(self):
        await self.js("navigator.storage.getDirectory().then((d) => { window.brennickPage.startFolder(d); })")

    async def close(self):
        if self.browser is not None:
            await self.browser.close()
        if self.server is not None:
            self.server.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


async def row_pick_enter(r):
    """Pick, Enter, the lines on the screen, the two downloads byte-exact."""
    program = r.sample("--at", str(AT))
    await r.open_file_page()
    await r.pick("QBASIC.EXE", program)
    await r.until_screen_shows(r.t["kBanner"][-3])
    picked = await r.js("document.getElementById('picked').textContent")
    check("QBASIC.EXE" in picked and "{:,}".format(len(program)) in picked and "nothing is uploaded" in picked,
          "the page says %r of the file picked" % picked)
    check(await r.js("document.activeElement.id") == "screen", "the screen has not the keyboard")
    check(not await r.downloads_offered(), "downloads offered before the run")
    await r.enter()
    await r.until_screen_shows(r.t["kFinalPrompt"])
    await r.space()
    await r.until_ended()
    shown = await r.screen()
    expected = r.lines_after(r.t["kCopying"], *r.ending(r.t["kComplete"]))
    check(shown == expected, "the screen shows\n%s\nwhere it should show\n%s" % ("\n".join(shown), "\n".join(expected)))
    check(await r.downloads_offered(), "no downloads offered after the patch")
    patched = bytearray(program)
    patched[AT - 1:AT + 4] = b"*.* \0"
    check(await r.download("download-program", "QBASIC.EXE") == bytes(patched), "QBASIC.EXE is not the patched file")
    check(await r.download("download-backup", "QBASIC.BAK") == program, "QBASIC.BAK is not the original")


async def aborted_by(r, press):
    program = r.sample("--at", str(AT))
    await r.open_file_page()
    await r.pick("QBASIC.EXE", program)
    await r.until_screen_shows(r.t["kBanner"][-3])
    await press()
    await r.until_ended()
    shown = await r.screen()
    check(shown == r.lines_after(r.t["kAborted"]), "the screen shows\n%s" % "\n".join(shown))
    check(not await r.downloads_offered(), "downloads offered after an abort")


async def row_escape(r):
    """Esc aborts: the page offers nothing."""
    await aborted_by(r, lambda: r.press("Escape", "Escape", 27))


async def row_function_key(r):
    """F1, a key of code 0 and a scan code, aborts too."""
    await aborted_by(r, lambda: r.press("F1", "F1", 112))


async def row_text_absent(r):
    """A file without the text: the program says so, and the page offers nothing."""
    await r.open_file_page()
    await r.pick("QBASIC.EXE", r.sample("--none"))
    await r.until_screen_shows(r.t["kBanner"][-3])
    await r.enter()
    await r.until_screen_shows(r.t["kFinalPrompt"])
    await r.space()
    await r.until_ended()
    shown = await r.screen()
    check(shown == r.lines_after(r.t["kCopying"], *r.ending(r.t["kNotFound"])), "the screen shows\n%s" % "\n".join(shown))
    check(not await r.downloads_offered(), "downloads offered without a patch")


async def row_drop(r):
    """A file dropped on the screen runs as a picked one does."""
    program = r.sample("--at", str(AT))
    await r.open_file_page()
    await r.js("""(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(%s), (c) => c.charCodeAt(0))], 'QBASIC.EXE'));
        document.getElementById('screen').dispatchEvent(
            new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    })()""" % json.dumps(base64.b64encode(program).decode()))
    await r.until_screen_shows(r.t["kBanner"][-3])
    check(await r.js("document.activeElement.id") == "screen", "the screen has not the keyboard")
    await r.enter()
    await r.until_screen_shows(r.t["kComplete"])


async def row_folder(r):
    """A folder opened: the result goes back into it, the stale backup replaced."""
    program = r.sample("--at", str(AT))
    await r.open_served_page()
    await r.folder_write({"QBASIC.EXE": program, "QBASIC.BAK": b"an earlier run left this"})
    await r.open_folder()
    await r.until_screen_shows(r.t["kBanner"][-3])
    picked = await r.js("document.getElementById('picked').textContent")
    check("{:,}".format(len(program)) in picked, "the page says %r of the folder" % picked)
    await r.enter()
    await r.until_screen_shows(r.t["kFinalPrompt"])
    await r.space()
    await r.until_ended()
    patched = bytearray(program)
    patched[AT - 1:AT + 4] = b"*.* \0"
    files = await r.folder_files()
    check(sorted(files) == ["QBASIC.BAK", "QBASIC.EXE"], "the folder holds %s" % sorted(files))
    check(files["QBASIC.EXE"] == bytes(patched), "the folder's QBASIC.EXE is not the patched file")
    check(files["QBASIC.BAK"] == program, "the folder's QBASIC.BAK is not the original")
    check(await r.downloads_offered(), "no copies offered after the patch")


async def row_folder_refused(r):
    """A step the browser refuses (QBASIC.EXE held by a writer of another
    tab's kind): the program reports it, and the folder keeps the original
    as QBASIC.EXE, without the working copy."""
    program = r.sample("--at", str(AT))
    await r.open_served_page()
    await r.folder_write({"QBASIC.EXE": program})
    await r.js("""(async () => {
        const directory = await navigator.storage.getDirectory();
        const handle = await directory.getFileHandle('QBASIC.EXE');
        window.heldWriter = await handle.createWritable({ keepExistingData: true });
    })()""")
    await r.open_folder()
    await r.until_screen_shows(r.t["kBanner"][-3])
    await r.enter()
    await r.until_screen_shows(r.t["kReportPrompt"])
    await r.space()
    await r.until_ended()
    shown = await r.screen()
    expected = r.lines_after(r.t["kCopying"], *r.report("PermissionDenied", "kPlaceRenameToBackup"))
    check(shown == expected, "the screen shows\n%s\nwhere it should show\n%s" % ("\n".join(shown), "\n".join(expected)))
    check(not await r.downloads_offered(), "downloads offered after a refusal")
    await r.js("window.heldWriter.abort()")
    files = await r.folder_files()
    check(sorted(files) == ["QBASIC.EXE"], "the folder holds %s" % sorted(files))
    check(files["QBASIC.EXE"] == program, "the folder's QBASIC.EXE is not the original")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("row")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.page, "brennick.js")):
        print("skipped: no page in %s (emscripten is not installed here)" % args.page)
        return SKIP
    if devtools.CHROMIUM is None:
        print("skipped: no chromium here")
        return SKIP
    row = globals().get("row_" + args.row)
    if row is None:
        print("no row %s" % args.row)
        return 2
    scratch = tempfile.mkdtemp(prefix="brennick-page-")
    r = Row(args, scratch)

    async def run():
        try:
            await row(r)
        except (RowFailed, devtools.DevToolsError, asyncio.TimeoutError) as failure:
            shot = os.path.join(tempfile.gettempdir(), "brennick-page-%s.png" % args.row)
            try:
                await r.browser.screenshot(shot)
                print("(the page as it was: %s)" % shot)
            except Exception:  # the browser may be gone
                pass
            print("FAILED %s: %s" % (args.row, failure or type(failure).__name__))
            return 1
        finally:
            await r.close()
        print("ok %s" % args.row)
        return 0

    try:
        return asyncio.run(run())
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
