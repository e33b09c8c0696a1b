"""Drives headless Chromium over the DevTools pipe: opens the transfer page,
makes a folder with the page's button, uploads a file through the page's
own form and script, and saves a screenshot.

usage: chromium_page.py URL FILE_TO_UPLOAD FOLDER_NAME SCREENSHOT.png
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


class DevTools:
    def __init__(self, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def plumbing():
            # Through fresh descriptors: dup2 onto itself would keep close-on-exec.
            read_end, write_end = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.proc = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            close_fds=False, preexec_fn=plumbing)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.time()
            if left <= 0:
                raise TimeoutError("no answer from chromium")
            ready, _, _ = select.select([self.from_chrome], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                raise EOFError("chromium went away")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw)

    def call(self, method, params=None, session=True, timeout=60, fail_on_dialog=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while True:
            try:
                answer = self.read_message(deadline)
            except TimeoutError:
                raise TimeoutError("%s: no answer from chromium" % method)
            if fail_on_dialog and answer.get("method") == "Page.javascriptDialogOpening":
                # A dialog holds the page's script: the call would never be answered.
                raise RuntimeError("the page opened a dialog: %r" % answer["params"].get("message"))
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            self.events.append(answer)
            self.handle(answer)

    def handle(self, event):
        if event.get("method") == "Page.javascriptDialogOpening":
            self.dialogs.append(event["params"])

    def wait_event(self, name, timeout=60):
        deadline = time.time() + timeout
        for i, e in enumerate(self.events):
            if e.get("method") == name:
                del self.events[: i + 1]
                return e
        while True:
            e = self.read_message(deadline)
            self.handle(e)
            if e.get("method") == name:
                self.events.clear()
                return e

    def evaluate(self, expression, fail_on_dialog=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                           fail_on_dialog=fail_on_dialog)
        return result.get("result", {}).get("value")

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def wait_until(tools, expression, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            if tools.evaluate(expression, fail_on_dialog=True):
                return True
        except RuntimeError as e:
            if "dialog" in str(e):
                raise
            pass  # the page is being replaced
        time.sleep(0.1)
    return False


def main():
    url, upload, folder_name, shot = sys.argv[1:5]
    profile = tempfile.mkdtemp(prefix="tarnvel-chromium-")
    tools = DevTools(profile)
    tools.dialogs = []
    try:
        target = tools.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        tools.session = tools.call("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        tools.call("Page.enable")
        tools.call("Runtime.enable")
        tools.call("Emulation.setDeviceMetricsOverride",
                   {"width": 1100, "height": 640, "deviceScaleFactor": 1, "mobile": False})
        tools.call("Page.navigate", {"url": url})
        tools.wait_event("Page.loadEventFired")
        if not wait_until(tools, "document.querySelectorAll('#showfiletable li').length > 0"):
            print("the folder list did not show")
            return 1

        # New folder: the page's button asks for a name in a prompt.
        tools.evaluate("setTimeout(prom, 0); true")
        tools.wait_event("Page.javascriptDialogOpening")
        tools.call("Page.handleJavaScriptDialog", {"accept": True, "promptText": folder_name})
        # The page reloads the folder once the folder is made: wait until the
        # new page has loaded whole, so that its form is the one used below.
        if not wait_until(tools, "document.readyState === 'complete' && document.body.innerText.includes(%s)"
                          % json.dumps(folder_name)):
            print("the new folder did not show")
            return 1

        # Upload: choose the file in the page's form, then press its button.
        found = tools.call("Runtime.evaluate", {"expression": "document.getElementById('uploadfile')"})
        tools.call("DOM.setFileInputFiles", {"objectId": found["result"]["objectId"], "files": [upload]})
        tools.evaluate("document.getElementById('uploadbutton').click(); true")
        name = os.path.basename(upload)
        if not wait_until(tools, "document.getElementById('uploadstate') && document.getElementById('uploadstate').textContent === ''"
                          " && document.body.innerText.includes(%s)" % json.dumps(name), timeout=60):
            print("the uploaded file did not show:", tools.evaluate("document.body.innerText"))
            return 1
        shot_data = tools.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(shot, "wb") as f:
            f.write(base64.b64decode(shot_data))
        return 0
    finally:
        tools.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
