"""Headless Chromium driven over the DevTools protocol.

One browser per test row, with a profile of its own that goes with it. The
connection is the browser's; the page is a target attached to it in flat
mode, so that the browser's own commands (downloads) and the page's share
one socket, which stays open for the whole row.
"""
import asyncio
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websockets

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


class DevToolsError(Exception):
    pass


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="brennick-chromium-")
        self.log_path = os.path.join(self.profile, "chromium.log")
        args = [
            CHROMIUM,
            "--headless=new",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + self.profile,
            "--remote-debugging-address=127.0.0.1",
            "--remote-debugging-port=0",
        ]
        # Chromium's sandbox refuses to run as root; anyone else keeps it.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.socket = None
        self.next_id = 0
        self.pending = {}
        self.events = []
        self.event_waiters = []
        self.session = None
        self.reader = None

    def endpoint(self, timeout=60):
        """The browser's WebSocket address, from the port file Chromium writes."""
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise DevToolsError("chromium ended at start-up:\n" + self.log_text())
            try:
                with open(port_file) as f:
                    lines = f.read().split()
                if len(lines) >= 2:
                    return "ws://127.0.0.1:%s%s" % (lines[0], lines[1])
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise DevToolsError("chromium gave no DevTools port:\n" + self.log_text())

    def log_text(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")[-4000:]

    async def start(self):
        self.socket = await websockets.connect(self.endpoint(), max_size=None, ping_interval=None)
        self.reader = asyncio.ensure_future(self._read())
        targets = await self.send("Target.getTargets")
        page = next(t for t in targets["targetInfos"] if t["type"] == "page")
        attached = await self.send("Target.attachToTarget", targetId=page["targetId"], flatten=True)
        self.session = attached["sessionId"]
        await self.page("Page.enable")
        await self.page("Runtime.enable")

    async def _read(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message:
                future = self.pending.pop(message["id"], None)
                if future is not None and not future.done():
                    future.set_result(message)
            else:
                self.events.append(message)
                for waiter in list(self.event_waiters):
                    predicate, future = waiter
                    if not future.done() and predicate(message):
                        future.set_result(message)
                        self.event_waiters.remove(waiter)

    async def send(self, method, session=None, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session is not None:
            request["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps(request))
        message = await asyncio.wait_for(future, 60)
        if "error" in message:
            raise DevToolsError("%s: %s" % (method, message["error"]))
        return message["result"]

    async def page(self, method, **params):
        return await self.send(method, session=self.session, **params)

    async def event(self, predicate, timeout=60):
        """The first event, seen already or to come, for which predicate holds."""
        for message in self.events:
            if predicate(message):
                return message
        future = asyncio.get_running_loop().create_future()
        self.event_waiters.append((predicate, future))
        return await asyncio.wait_for(future, timeout)

    async def evaluate(self, expression):
        """The value of a JavaScript expression in the page, promises awaited."""
        result = await self.page(
            "Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise DevToolsError("in the page: %s" % text)
        return result["result"].get("value")

    async def navigate(self, url):
        loaded = len(self.events)
        await self.page("Page.navigate", url=url)
        await self.event(lambda m: m.get("method") == "Page.loadEventFired" and self.events.index(m) >= loaded)

    async def screenshot(self, path):
        shot = await self.page("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    async def close(self):
        if self.reader is not None:
            self.reader.cancel()
        if self.socket is not None:
            await self.socket.close()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
