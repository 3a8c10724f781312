#!/usr/bin/env python3
"""The H.264 encoder behind the test bed's stand-in mfreadwrite.dll.

Wine has no H.264 encoder and no MP4 sink, so the stand-in sink writer inside the Windows
program hands its frames over a loopback socket to this service, which feeds them to
Debian's ffmpeg (libx264) with their sample times as timestamps. The same connection
answers the tests' questions about a finished file (its stream and packet times through
ffprobe, one decoded frame through ffmpeg).

Bounded and local only: it listens on 127.0.0.1, serves a few connections at a time, admits
only clients that show the token it wrote into a file only its user can read, checks every
size it is told, and ends when the watched process (the test bed's display server, or the
run script) is gone, or on SIGTERM.

usage: mf_encoder_service.py INFO_FILE [--watch-pid PID]

INFO_FILE receives "PORT TOKEN" once the service listens.

Protocol (little-endian). The client opens with b"ZMF1" and the 64-character token, which
the service answers with a status; then it sends requests, each a kind byte and its fields:
  b"O" open:   u32 path length, UTF-8 Unix path, u32 width, u32 height, u32 bitrate,
               u32 frame-rate numerator, u32 denominator              -> status
  b"F" frame:  i64 sample time, i64 duration (100 ns units), u32 byte length, the
               B, G, R, X bytes of the frame, rows top first           -> nothing
  b"E" end:    finish the file                                         -> status
  b"P" probe:  u32 path length, path                                   -> status, u32 length, JSON
  b"D" decode: u32 path length, path, u32 frame index                  -> status, u32 width,
               u32 height, R, G, B, A bytes of the frame
A status is an i32 HRESULT (0 for success), a u32 length and a UTF-8 text. While frames
arrive, a failed encoder is reported at once by an unsolicited status; the service then
drops the frames that follow until the end request, which repeats the failure. A
connection that closes without the end request abandons its file unfinished.
"""
import hmac
import json
import os
import queue
import secrets
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

MAGIC = b"ZMF1"
TOKEN_LENGTH = 64
MAX_CONNECTIONS = 16
SLOT_WAIT = 10  # a connection waits this long for a free slot
MAX_PATH_BYTES = 4096
MAX_SIDE = 16384
MAX_PIXELS = 64 * 1024 * 1024
MAX_FRAMES = 1_000_000
QUEUE_BYTES = 64 * 1024 * 1024  # frames held for one file while the encoder catches up
HELLO_TIMEOUT = 10
IDLE_TIMEOUT = 600  # a connection silent this long is dropped
ENCODER_TIMEOUT = 600  # finishing or probing a file
TIME_UNITS = 10_000_000  # sample times and durations are in 100 ns units

LIVE = set()  # encoder processes, killed when the service ends
LIVE_LOCK = threading.Lock()
ACCEPT_WAKE = 0.25  # seconds between the main thread's looks at a pending signal

S_OK = 0
E_FAIL = 0x80004005
E_INVALIDARG = 0x80070057
E_ACCESSDENIED = 0x80070005
ERROR_BUSY = 0x800700AA  # HRESULT of ERROR_BUSY
MF_E_INVALIDREQUEST = 0xC00D36B2
MF_E_INVALID_FILE_FORMAT = 0xC00D36BE


class Refused(Exception):
    """A request the service will not serve; ends the connection after its status."""

    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


# [SECTION] Matroska framing: uncompressed BGR0 frames with exact timestamps, which
# ffmpeg's demuxer reads from a pipe. Every size field is written in its 8-byte form.
def _size(n):
    return b"\x01" + n.to_bytes(7, "big")


def _element(element_id, payload):
    return element_id + _size(len(payload)) + payload


def _uint(element_id, value):
    return _element(element_id, value.to_bytes(8, "big"))


def matroska_header(width, height, rate_num, rate_den):
    ebml = _element(b"\x1a\x45\xdf\xa3",
                    _uint(b"\x42\x86", 1) + _uint(b"\x42\xf7", 1) + _uint(b"\x42\xf2", 4)
                    + _uint(b"\x42\xf3", 8) + _element(b"\x42\x82", b"matroska")
                    + _uint(b"\x42\x87", 4) + _uint(b"\x42\x85", 2))
    segment = b"\x18\x53\x80\x67" + b"\x01\xff\xff\xff\xff\xff\xff\xff"  # unknown size
    info = _element(b"\x15\x49\xa9\x66",
                    _uint(b"\x2a\xd7\xb1", 1_000_000_000 // TIME_UNITS)  # timestamp scale, ns
                    + _element(b"\x4d\x80", b"zelmot test bed") + _element(b"\x57\x41", b"zelmot test bed"))
    video = _uint(b"\xb0", width) + _uint(b"\xba", height) + _element(b"\x2e\xb5\x24", b"BGR\x00")
    frame_ns = 1_000_000_000 * rate_den // rate_num
    track = (_uint(b"\xd7", 1) + _uint(b"\x73\xc5", 1) + _uint(b"\x83", 1) + _uint(b"\x23\xe3\x83", frame_ns)
             + _element(b"\x86", b"V_UNCOMPRESSED") + _element(b"\xe0", video))
    tracks = _element(b"\x16\x54\xae\x6b", _element(b"\xae", track))
    return ebml + segment + info + tracks


def matroska_cluster_head(sample_time, duration, frame_length):
    """Everything of one frame's cluster before the frame's bytes, and the bytes after."""
    tail = _uint(b"\x9b", duration)
    block_head = b"\x81" + struct.pack(">h", 0) + b"\x00"  # track 1, no offset, no flags
    block_size = len(block_head) + frame_length
    group_size = 1 + 8 + block_size + len(tail)  # the block's id, size and bytes, then the duration
    timestamp = _uint(b"\xe7", sample_time)
    cluster_size = len(timestamp) + 1 + 8 + group_size
    head = (b"\x1f\x43\xb6\x75" + _size(cluster_size) + timestamp + b"\xa0" + _size(group_size)
            + b"\xa1" + _size(block_size) + block_head)
    return head, tail


# [SECTION] Connection plumbing.
def recv_exact(conn, n):
    data = bytearray(n)
    view = memoryview(data)
    got = 0
    while got < n:
        k = conn.recv_into(view[got:], n - got)
        if k == 0:
            raise ConnectionError("closed")
        got += k
    return data


def recv_struct(conn, fmt):
    return struct.unpack(fmt, recv_exact(conn, struct.calcsize(fmt)))


def recv_path(conn):
    (length,) = recv_struct(conn, "<I")
    if length == 0 or length > MAX_PATH_BYTES:
        raise Refused(E_INVALIDARG, f"a path of {length} bytes")
    raw = bytes(recv_exact(conn, length))
    try:
        path = raw.decode("utf-8")
    except UnicodeDecodeError:
        raise Refused(E_INVALIDARG, "a path that is not UTF-8")
    if "\0" in path or not path.startswith("/") or not path.lower().endswith(".mp4"):
        raise Refused(E_INVALIDARG, f"not an absolute .mp4 path: {path!r}")
    return path


def status(code, text=""):
    body = text.encode("utf-8")[:4000]
    return struct.pack("<iI", code - (1 << 32) if code >= 1 << 31 else code, len(body)) + body


def tail_of(text, lines=6):
    return " | ".join(text.strip().splitlines()[-lines:])


# [SECTION] Encoding one file.
class Encoding:
    """One ffmpeg process writing one MP4, fed through a bounded queue."""

    def __init__(self, conn, path, width, height, bitrate, rate_num, rate_den):
        self.conn = conn
        self.frame_bytes = width * height * 4
        self.frames = 0
        self.last_time = None
        self.failure = None  # (code, text) once the encoder has failed
        self.reported = False
        self.stderr = b""
        command = ["ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-copyts",
                   "-f", "matroska", "-i", "pipe:0", "-map", "0:v:0",
                   "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-threads", "4",
                   "-b:v", str(bitrate), "-pix_fmt", "yuv420p",
                   "-fps_mode", "passthrough", "-enc_time_base", f"1:{TIME_UNITS}",
                   "-video_track_timescale", str(TIME_UNITS), "-movie_timescale", str(TIME_UNITS),
                   "-f", "mp4", "-y", path]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        with LIVE_LOCK:
            LIVE.add(self.process)
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()
        depth = max(2, QUEUE_BYTES // max(1, self.frame_bytes))
        self.queue = queue.Queue(maxsize=depth)
        self.writer = threading.Thread(target=self._pump, daemon=True)
        self.queue.put([matroska_header(width, height, rate_num, rate_den)])
        self.writer.start()

    def _read_stderr(self):
        self.stderr = self.process.stderr.read()[-8192:]

    def _pump(self):
        """Feeds the queue to ffmpeg until the end mark; after a failure it only drains."""
        while True:
            pieces = self.queue.get()
            if pieces is None:
                break
            if self.failure:
                continue
            try:
                for piece in pieces:
                    self.process.stdin.write(piece)
            except (OSError, ValueError):
                self._fail("the encoder stopped taking frames")
        try:
            self.process.stdin.close()
        except (OSError, ValueError):
            self._fail("the encoder stopped taking frames")

    def _fail(self, what):
        if self.failure is None:
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            self.stderr_reader.join(timeout=5)
            self.failure = (E_FAIL, f"{what}: ffmpeg {tail_of(self.stderr.decode('utf-8', 'replace'))}")

    def frame(self, sample_time, duration, length):
        if length != self.frame_bytes:
            raise Refused(E_INVALIDARG, f"a frame of {length} bytes, not {self.frame_bytes}")
        data = recv_exact(self.conn, length)
        if self.failure:
            self._report()
            return
        if sample_time < 0 or duration <= 0 or (self.last_time is not None and sample_time <= self.last_time):
            raise Refused(E_INVALIDARG, f"a frame at {sample_time} lasting {duration} after {self.last_time}")
        self.frames += 1
        if self.frames > MAX_FRAMES:
            raise Refused(E_INVALIDARG, "too many frames")
        self.last_time = sample_time
        head, tail = matroska_cluster_head(sample_time, duration, length)
        self.queue.put([head, data, tail])

    def _report(self):
        if not self.reported:
            self.reported = True
            self.conn.sendall(status(*self.failure))

    def finish(self):
        self.queue.put(None)
        self.writer.join()
        if self.failure is None:
            try:
                code = self.process.wait(timeout=ENCODER_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.abandon()
                return status(E_FAIL, "the encoder did not finish in time")
            self.stderr_reader.join(timeout=5)
            if code != 0:
                self.failure = (E_FAIL, f"ffmpeg ended with {code}: {tail_of(self.stderr.decode('utf-8', 'replace'))}")
            elif self.frames == 0:
                self.failure = (MF_E_INVALIDREQUEST, "no frames")
        return status(*self.failure) if self.failure else status(S_OK)

    def abandon(self):
        """The file stays as far as it was written, unfinished, as a killed writer leaves it."""
        self.process.kill()
        self.process.wait()
        if self.writer.is_alive():
            self.queue.put(None)  # the pump drains the queue once the pipe has broken
            self.writer.join()

    def release(self):
        with LIVE_LOCK:
            LIVE.discard(self.process)


# [SECTION] Questions about a finished file.
def probe(path):
    """The video stream of an MP4 file: codec, size and the frames' times in 100 ns units."""
    if not os.path.isfile(path):
        raise Refused(0x80070002, f"no file {path}")  # HRESULT of ERROR_FILE_NOT_FOUND
    run = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0",
                          "-show_entries", "format=format_name:stream=codec_name,width,height,time_base"
                          ":packet=pts", "-of", "json", path],
                         capture_output=True, timeout=ENCODER_TIMEOUT, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        raise Refused(MF_E_INVALID_FILE_FORMAT, f"ffprobe: {tail_of(run.stderr.decode('utf-8', 'replace'))}")
    found = json.loads(run.stdout)
    streams = found.get("streams") or []
    if not streams:
        raise Refused(MF_E_INVALID_FILE_FORMAT, "no video stream")
    stream = streams[0]
    num, den = (int(x) for x in stream["time_base"].split("/"))

    def units(value):
        return int(value) * num * TIME_UNITS // den

    packets = [p for p in found.get("packets", []) if "pts" in p]
    packets.sort(key=lambda p: int(p["pts"]))
    return {
        "format": found.get("format", {}).get("format_name", ""),
        "codec": stream.get("codec_name", ""),
        "width": int(stream.get("width", 0)),
        "height": int(stream.get("height", 0)),
        "times": [units(p["pts"]) for p in packets],
    }


def decode(path, index):
    """One frame of an MP4 file (in presentation order) as RGBA bytes."""
    info = probe(path)
    width, height = info["width"], info["height"]
    if not 0 <= index < len(info["times"]):
        raise Refused(E_INVALIDARG, f"no frame {index} of {len(info['times'])}")
    if width <= 0 or height <= 0 or width * height > MAX_PIXELS:
        raise Refused(MF_E_INVALID_FILE_FORMAT, f"a frame of {width} x {height}")
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"select=eq(n\\,{index})",
                          "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba",
                          "pipe:1"], capture_output=True, timeout=ENCODER_TIMEOUT, stdin=subprocess.DEVNULL)
    if run.returncode != 0 or len(run.stdout) != width * height * 4:
        raise Refused(MF_E_INVALID_FILE_FORMAT, f"ffmpeg: {tail_of(run.stderr.decode('utf-8', 'replace'))}")
    return width, height, run.stdout


# [SECTION] Serving one connection.
def linger(conn):
    """Lets the client read a refusal: closing with its request still unread would reset the
    connection and lose the status on the way."""
    conn.shutdown(socket.SHUT_WR)
    conn.settimeout(2)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and conn.recv(1 << 20):
        pass


def serve(conn, token):
    encoding = None
    try:
        conn.settimeout(HELLO_TIMEOUT)
        hello = bytes(recv_exact(conn, len(MAGIC) + TOKEN_LENGTH))
        if hello[:len(MAGIC)] != MAGIC or not hmac.compare_digest(hello[len(MAGIC):], token):
            raise Refused(E_ACCESSDENIED, "wrong token")
        conn.sendall(status(S_OK))
        conn.settimeout(IDLE_TIMEOUT)
        while True:
            try:
                kind = recv_exact(conn, 1)
            except ConnectionError:
                return
            if kind == b"O":
                path = recv_path(conn)
                width, height, bitrate, rate_num, rate_den = recv_struct(conn, "<5I")
                if encoding is not None:
                    raise Refused(MF_E_INVALIDREQUEST, "a second file on one connection")
                if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE and width % 2 == 0 and height % 2 == 0
                        and width * height <= MAX_PIXELS):
                    raise Refused(E_INVALIDARG, f"a frame size of {width} x {height}")
                if not (0 < bitrate and 0 < rate_num <= 1000 and 0 < rate_den <= 1000):
                    raise Refused(E_INVALIDARG, f"bitrate {bitrate} at {rate_num}/{rate_den}")
                if not os.path.isfile(path):
                    raise Refused(0x80070003, f"no file to write at {path}")  # ERROR_PATH_NOT_FOUND
                encoding = Encoding(conn, path, width, height, bitrate, rate_num, rate_den)
                conn.sendall(status(S_OK))
            elif kind == b"F":
                sample_time, duration, length = recv_struct(conn, "<qqI")
                if encoding is None:
                    raise Refused(MF_E_INVALIDREQUEST, "a frame before the file was opened")
                encoding.frame(sample_time, duration, length)
            elif kind == b"E":
                if encoding is None:
                    raise Refused(MF_E_INVALIDREQUEST, "the end of a file never opened")
                reply = encoding.finish()
                encoding.release()
                encoding = None
                conn.sendall(reply)
                return
            elif kind == b"P":
                body = json.dumps(probe(recv_path(conn))).encode()
                conn.sendall(status(S_OK) + struct.pack("<I", len(body)) + body)
            elif kind == b"D":
                path = recv_path(conn)
                (index,) = recv_struct(conn, "<I")
                width, height, pixels = decode(path, index)
                conn.sendall(status(S_OK) + struct.pack("<II", width, height))
                conn.sendall(pixels)
            else:
                raise Refused(E_INVALIDARG, f"an unknown request {kind!r}")
    except Refused as refusal:
        print(f"refused: {refusal.text}", file=sys.stderr, flush=True)
        try:
            conn.sendall(status(refusal.code, refusal.text))
            linger(conn)
        except OSError:
            pass
    except (OSError, ConnectionError, subprocess.TimeoutExpired):
        pass
    finally:
        if encoding is not None:
            encoding.abandon()
            encoding.release()
        conn.close()


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--watch-pid"):
        print(__doc__, file=sys.stderr)
        return 2
    info_file = argv[1]
    watched = int(argv[3]) if len(argv) == 4 else None
    token = secrets.token_hex(TOKEN_LENGTH // 2).encode()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    info = f"{port} {token.decode()}\n"
    partial = f"{info_file}.{os.getpid()}"
    fd = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as out:
        out.write(info)
    os.replace(partial, info_file)

    def leave(*_):
        with LIVE_LOCK:
            for process in LIVE:
                process.kill()
        try:
            with open(info_file) as current:
                if current.read() == info:  # not a later service's
                    os.unlink(info_file)
        except OSError:
            pass
        os._exit(0)

    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)

    def watch():
        while True:
            time.sleep(0.5)
            try:
                os.kill(watched, 0)
            except ProcessLookupError:
                leave()
            except PermissionError:
                pass

    if watched is not None:
        threading.Thread(target=watch, daemon=True).start()

    slots = threading.BoundedSemaphore(MAX_CONNECTIONS)

    waiting = threading.BoundedSemaphore(4 * MAX_CONNECTIONS)  # served and waiting

    def admit(conn):
        try:
            admitted(conn)
        finally:
            waiting.release()

    def admitted(conn):
        if not slots.acquire(timeout=SLOT_WAIT):
            try:
                conn.sendall(status(ERROR_BUSY, "too many connections"))
            except OSError:
                pass
            conn.close()
            return
        try:
            serve(conn, token)
        finally:
            slots.release()

    # The kernel may hand SIGTERM to any thread, and Python runs its handler on the main
    # thread only between bytecodes: an accept that never returned would keep it waiting.
    listener.settimeout(ACCEPT_WAKE)
    while True:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        conn.settimeout(None)
        if not waiting.acquire(blocking=False):
            conn.close()
            continue
        threading.Thread(target=admit, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
