#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1, opens it in headless Chromium with
?selftest, and prints the JSON the page's self-test posts back.

usage: run_page.py SITE_DIR PRG EXPECT [TIMEOUT_SECONDS [EXTRA_QUERY]]
PRG is served as /fixture/<name> and opened by the page; EXPECT is text the
program puts on the screen. Chromium is found on PATH (chromium,
chromium-browser) or named by TEDBOX_CHROMIUM.
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading


def find_chromium():
    named = os.environ.get("TEDBOX_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    site, prg, expect = sys.argv[1], sys.argv[2], sys.argv[3]
    timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 90
    extra = "&" + sys.argv[5] if len(sys.argv) > 5 else ""
    chromium = find_chromium()
    if not chromium:
        print("run_page: no chromium on PATH (set TEDBOX_CHROMIUM)", file=sys.stderr)
        return 3
    reports = []
    done = threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site, **kwargs)

        def log_message(self, *args):
            pass

        def do_GET(self):
            if self.path == "/fixture/" + os.path.basename(prg):
                with open(prg, "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return
            super().do_GET()

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            self.send_response(204)
            self.end_headers()
            if self.path == "/report":
                reports.append(body.decode("utf-8", "replace"))
                done.set()

    Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    Handler.extensions_map[".wasm"] = "application/wasm"
    Handler.extensions_map[".js"] = "text/javascript"
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    url = "http://127.0.0.1:%d/index.html?selftest&prg=/fixture/%s&expect=%s" % (
        port, os.path.basename(prg), expect.replace(" ", "%20")) + extra
    profile = tempfile.mkdtemp(prefix="tedbox-chromium-")
    args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium refuses to start as root without it
    args.append(url)
    browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        done.wait(timeout)
    finally:
        try:
            os.killpg(browser.pid, signal.SIGTERM)
            browser.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(browser.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    if not reports:
        print("run_page: no report from the page within %g s" % timeout, file=sys.stderr)
        return 1
    print(reports[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
