#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 (the web build's site) and prints its address. Files are
sent gzipped to browsers that take it, as static hosts do (compressed once, at the start).

usage: serve.py FOLDER [PORT]   (port 0 or none: a free one)
"""
import functools
import gzip
import http.server
import io
import os
import sys

# Already compressed (PNG) or too small to matter stay as they are.
COMPRESSED = (".wasm", ".data", ".js", ".ttf", ".svg", ".wav", ".json", ".html", ".webmanifest", ".txt")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".ttf": "font/ttf",
        ".wav": "audio/wav",
        ".data": "application/octet-stream",
    }

    def __init__(self, *args, zipped=None, **kwargs):
        self.zipped = zipped if zipped is not None else {}
        super().__init__(*args, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        body = self.zipped.get(os.path.realpath(path))
        if body is None or "gzip" not in self.headers.get("Accept-Encoding", ""):
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        # The service worker decides what is kept; the browser's own cache stays out of it.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    zipped = {}
    if not os.environ.get("LUMA_SERVE_PLAIN"):
        for where, _, files in os.walk(folder):
            for name in files:
                if name.endswith(COMPRESSED):
                    path = os.path.realpath(os.path.join(where, name))
                    with open(path, "rb") as f:
                        zipped[path] = gzip.compress(f.read(), 6)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(Handler, directory=folder, zipped=zipped))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
