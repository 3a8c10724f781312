#!/usr/bin/env python3
"""The test bed's text recognizer: reads the pixels the stand-in WinRT component sends over a
loopback socket with Debian's tesseract and answers the recognised lines. Wine connects no
pipes to a Linux program it starts, so the component cannot run tesseract itself.

Listens on 127.0.0.1 only, on a free port that it writes to PORT_FILE once it accepts. It
ends when the process WATCH_PID ends (the bed's display, or the script that runs the
program), or when it is killed.

usage: recognizer_service.py PORT_FILE [WATCH_PID]

Request:  b"ZOB1", u32 width, u32 height, u16 length of the language text, the language
          text (tesseract names joined by "+", e.g. "eng+rus"), width*height*4 bytes of
          BGRA pixels in rows from the top.
Answer:   b"ZOB1", u32 status (0, or the HRESULT the component reports), u32 length, that
          many bytes of UTF-8: the lines joined by "\\n", or the reason of the failure.
All numbers are little-endian.
"""
import os
import socket
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time

MAGIC = b"ZOB1"
LANGUAGES = {"eng", "rus"}
MAX_SIDE = 20000
MAX_PIXELS = 40_000_000  # 160 MB of pixels: a 10000-pixel side at a screen's aspect ratio
MAX_AT_ONCE = 4  # recognitions running together; more connections wait their turn
MAX_CONNECTIONS = 32  # beyond this a connection is closed at once
SOCKET_TIMEOUT = 60.0
ENGINE_TIMEOUT = 120.0

E_FAIL = 0x80004005
E_INVALIDARG = 0x80070057
E_OUTOFMEMORY = 0x8007000E

engine_slots = threading.BoundedSemaphore(MAX_AT_ONCE)
connection_slots = threading.BoundedSemaphore(MAX_CONNECTIONS)


class Refused(Exception):
    def __init__(self, status, reason):
        super().__init__(reason)
        self.status = status


def read_exact(conn, count):
    parts = []
    while count > 0:
        chunk = conn.recv(min(count, 1 << 20))
        if not chunk:
            raise Refused(E_FAIL, "the request ended early")
        parts.append(chunk)
        count -= len(chunk)
    return b"".join(parts)


def read_request(conn):
    head = read_exact(conn, 14)
    if head[:4] != MAGIC:
        raise Refused(E_INVALIDARG, "not a recognition request")
    width, height, lang_len = struct.unpack("<IIH", head[4:])
    lang = read_exact(conn, lang_len).decode("ascii", "replace")
    if width == 0 or height == 0 or width > MAX_SIDE or height > MAX_SIDE or width * height > MAX_PIXELS:
        raise Refused(E_INVALIDARG, f"an image of {width} x {height} pixels is out of range")
    names = lang.split("+")
    if not names or any(n not in LANGUAGES for n in names) or len(set(names)) != len(names):
        raise Refused(E_INVALIDARG, f"no recognition data for the language {lang!r}")
    pixels = read_exact(conn, width * height * 4)
    return width, height, lang, pixels


def as_ppm(width, height, bgra):
    rgb = bytearray(width * height * 3)
    rgb[0::3] = bgra[2::4]
    rgb[1::3] = bgra[1::4]
    rgb[2::3] = bgra[0::4]
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(rgb)


def recognise(width, height, lang, pixels):
    """The lines tesseract finds, in its reading order, words joined by one blank."""
    with tempfile.TemporaryDirectory(prefix="zelmot-ocr-") as work:
        image = os.path.join(work, "image.ppm")
        with open(image, "wb") as f:
            f.write(as_ppm(width, height, pixels))
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        try:
            done = subprocess.run(["tesseract", image, "stdout", "-l", lang, "tsv"], env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=ENGINE_TIMEOUT)
        except FileNotFoundError:
            raise Refused(E_FAIL, "tesseract is not installed")
        except subprocess.TimeoutExpired:
            raise Refused(E_FAIL, "tesseract took too long")
        if done.returncode != 0:
            raise Refused(E_FAIL, "tesseract failed: " + done.stderr.decode("utf-8", "replace").strip()[-300:])
    lines = {}
    order = []
    for row in done.stdout.decode("utf-8", "replace").splitlines()[1:]:
        cols = row.split("\t")
        if len(cols) < 12 or cols[0] != "5":
            continue
        word = cols[11].strip()
        if not word:
            continue
        key = tuple(cols[1:5])  # page, block, paragraph, line
        if key not in lines:
            lines[key] = []
            order.append(key)
        lines[key].append(word)
    return "\n".join(" ".join(lines[k]) for k in order)


def answer(conn, status, text):
    body = text.encode("utf-8")
    conn.sendall(MAGIC + struct.pack("<II", status, len(body)) + body)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(SOCKET_TIMEOUT)
        try:
            try:
                width, height, lang, pixels = read_request(conn)
                with engine_slots:
                    text = recognise(width, height, lang, pixels)
                answer(conn, 0, text)
            except Refused as refused:
                answer(conn, refused.status, str(refused))
            except MemoryError:
                answer(conn, E_OUTOFMEMORY, "out of memory")
        except OSError:
            pass  # the component went away; nothing to tell it


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = False
    request_queue_size = 16

    def process_request(self, request, client_address):
        if not connection_slots.acquire(blocking=False):
            self.shutdown_request(request)
            return
        super().process_request(request, client_address)

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            connection_slots.release()


def watch(pid, server):
    while True:
        time.sleep(1.0)
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            break
        except PermissionError:
            pass
    server.shutdown()


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: recognizer_service.py PORT_FILE [WATCH_PID]", file=sys.stderr)
        return 2
    port_file = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 3:
        threading.Thread(target=watch, args=(int(sys.argv[2]), server), daemon=True).start()
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, port_file)
    try:
        server.serve_forever(poll_interval=0.5)
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
