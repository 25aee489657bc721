#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 (the web build's site) and prints its address. Files are
sent gzipped to browsers that take it, as static hosts do (compressed once, at the start).

Each file has an ETag (of its contents), and a request that names it is answered "304 Not
Modified" with no body, as static hosts do: the service worker's copy of a file the page
already fetched costs a few bytes, not the file again. With LUMA_SERVE_COUNT=FILE set, each
answer's path and body size are appended to FILE (the browser tests count what a visit moves).

usage: serve.py FOLDER [PORT]   (port 0 or none: a free one)
"""
import functools
import gzip
import hashlib
import http.server
import io
import os
import sys

# Already compressed (PNG) or too small to matter stay as they are.
COMPRESSED = (".wasm", ".data", ".js", ".ttf", ".svg", ".wav", ".json", ".html", ".webmanifest", ".txt")


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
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

    def __init__(self, *args, zipped=None, tags=None, **kwargs):
        self.zipped = zipped if zipped is not None else {}
        self.tags = tags if tags is not None else {}
        super().__init__(*args, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        real = os.path.realpath(path)
        zipped = "gzip" in self.headers.get("Accept-Encoding", "") and real in self.zipped
        tag = self.tags.get(real)
        if tag:
            tag = f'"{tag}{"-gz" if zipped else ""}"'
            if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
                self.send_response(304)
                self.send_header("ETag", tag)
                self.end_headers()
                self.count(0)
                return None
        self.etag = tag
        if not zipped:
            return super().send_head()
        body = self.zipped[real]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.count(len(body))
        return io.BytesIO(body)

    def send_response(self, code, message=None):
        super().send_response(code, message)
        if code == 200 and getattr(self, "etag", None):
            self.send_header("ETag", self.etag)

    def copyfile(self, source, outputfile):
        if not isinstance(source, io.BytesIO):  # the plain files: counted as they are sent
            start = source.tell()
            super().copyfile(source, outputfile)
            self.count(source.tell() - start)
        else:
            super().copyfile(source, outputfile)

    def count(self, size):
        counts = os.environ.get("LUMA_SERVE_COUNT")
        if counts:
            with open(counts, "a") as f:
                f.write(f"{self.path.split('?')[0]} {size}\n")

    def end_headers(self):
        # The service worker decides what is kept; the browser's own cache stays out of it.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that goes away (closed, killed) drops its kept-alive connections.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    zipped, tags = {}, {}
    plain = os.environ.get("LUMA_SERVE_PLAIN")
    for where, _, files in os.walk(folder):
        for name in files:
            path = os.path.realpath(os.path.join(where, name))
            with open(path, "rb") as f:
                data = f.read()
            tags[path] = hashlib.sha256(data).hexdigest()[:20]
            if not plain and name.endswith(COMPRESSED):
                zipped[path] = gzip.compress(data, 6)
    server = Server(
        ("127.0.0.1", port), functools.partial(Handler, directory=folder, zipped=zipped, tags=tags))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
