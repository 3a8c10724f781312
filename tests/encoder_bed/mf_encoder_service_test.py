#!/usr/bin/env python3
"""The test bed's encoder service on its own, without Wine: the files it writes keep the
frames' times and colours, and what it is sent is checked before it reaches ffmpeg."""
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mf_encoder_service.py")


def wait_for_file(path, seconds=60):
    """Waits for a file the service writes at its start; a loaded machine may take a while."""
    deadline = time.monotonic() + seconds
    while not os.path.exists(path) and time.monotonic() < deadline:
        time.sleep(0.05)


class Service:
    def __init__(self, folder):
        self.info = os.path.join(folder, "service.txt")
        self.process = subprocess.Popen([sys.executable, SERVICE, self.info])
        wait_for_file(self.info)
        with open(self.info) as info:
            port, token = info.read().split()
        self.port = int(port)
        self.token = token.encode()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Client:
    def __init__(self, service, token=None):
        self.sock = socket.create_connection(("127.0.0.1", service.port), timeout=60)
        self.sock.sendall(b"ZMF1" + (token if token is not None else service.token))
        self.hello = self.status() if token is None else None

    def __del__(self):
        self.sock.close()

    def recv(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise ConnectionError("closed")
            data += part
        return data

    def status(self):
        code, length = struct.unpack("<iI", self.recv(8))
        return code & 0xFFFFFFFF, self.recv(length).decode()

    @staticmethod
    def path(path):
        raw = path.encode()
        return struct.pack("<I", len(raw)) + raw

    def open(self, path, width, height, bitrate=750_000, rate=(30, 1)):
        self.sock.sendall(b"O" + self.path(path) + struct.pack("<5I", width, height, bitrate, *rate))
        return self.status()

    def frame(self, time_units, pixels, duration=333_333):
        self.sock.sendall(b"F" + struct.pack("<qqI", time_units, duration, len(pixels)) + pixels)

    def end(self):
        self.sock.sendall(b"E")
        return self.status()

    def probe(self, path):
        import json
        self.sock.sendall(b"P" + self.path(path))
        code, text = self.status()
        if code:
            return code, text
        (length,) = struct.unpack("<I", self.recv(4))
        return 0, json.loads(self.recv(length))

    def decode(self, path, index):
        self.sock.sendall(b"D" + self.path(path) + struct.pack("<I", index))
        code, text = self.status()
        if code:
            return code, text
        width, height = struct.unpack("<II", self.recv(8))
        return 0, (width, height, self.recv(width * height * 4))


def flat_frame(width, height, blue, green, red):
    return bytes([blue, green, red, 0]) * (width * height)


class EncoderServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.service = Service(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.folder.cleanup()

    def target(self, name):
        path = os.path.join(self.folder.name, name)
        open(path, "wb").close()  # the sink writer makes the file before the service writes it
        return path

    def test_frames_keep_their_times_and_colours(self):
        path = self.target("times.mp4")
        client = Client(self.service)
        self.assertEqual(client.open(path, 64, 48), (0, ""))
        times = [1_234, 333_333, 1_000_000, 1_100_000, 4_000_000]
        colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (40, 80, 160)]  # B, G, R
        for t, (b, g, r) in zip(times, colours):
            client.frame(t, flat_frame(64, 48, b, g, r))
        self.assertEqual(client.end(), (0, ""))

        asker = Client(self.service)
        code, found = asker.probe(path)
        self.assertEqual(code, 0, found)
        self.assertIn("mp4", found["format"])
        self.assertEqual((found["codec"], found["width"], found["height"]), ("h264", 64, 48))
        self.assertEqual(found["times"], times)
        code, (width, height, pixels) = asker.decode(path, 2)
        self.assertEqual((code, width, height), (0, 64, 48))
        middle = (24 * 64 + 32) * 4
        red, green, blue, alpha = pixels[middle:middle + 4]
        self.assertGreater(red, 200)  # the B, G, R order of the frame's bytes holds
        self.assertLess(max(green, blue), 60)
        self.assertEqual(alpha, 255)

    def test_refusals_name_the_fault(self):
        rows = [
            # (what, make the request, the status it gets)
            ("wrong token", lambda c: c.status(), 0x80070005, lambda: Client(self.service, b"0" * 64)),
            ("odd width", lambda c: c.open(self.target("odd.mp4"), 63, 48), 0x80070057, None),
            ("oversized", lambda c: c.open(self.target("big.mp4"), 16384, 16384), 0x80070057, None),
            ("relative path", lambda c: c.open("out.mp4", 64, 48), 0x80070057, None),
            ("not an mp4 name", lambda c: c.open(self.target("x.mp4")[:-4] + ".avi", 64, 48), 0x80070057, None),
            ("no file made", lambda c: c.open(os.path.join(self.folder.name, "none.mp4"), 64, 48), 0x80070003, None),
            ("no frame rate", lambda c: c.open(self.target("rate.mp4"), 64, 48, rate=(0, 1)), 0x80070057, None),
            ("frame before open", lambda c: (c.frame(0, flat_frame(2, 2, 0, 0, 0)), c.status())[1], 0xC00D36B2, None),
            ("end before open", lambda c: c.end(), 0xC00D36B2, None),
            ("unknown file asked", lambda c: c.probe(os.path.join(self.folder.name, "gone.mp4")), 0x80070002, None),
        ]
        for what, request, code, connect in rows:
            with self.subTest(what):
                client = connect() if connect else Client(self.service)
                got = request(client)
                self.assertEqual(got[0], code, got)

    @staticmethod
    def children(parent):
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()  # after the command's name
            except OSError:  # it ended meanwhile
                continue
            if int(fields[1]) == parent:
                found.append(int(entry))
        return found

    @staticmethod
    def command_line(pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                return line.read()
        except OSError:  # it ended meanwhile
            return b""

    def test_a_frame_of_the_wrong_length_or_time_ends_the_connection(self):
        rows = [
            ("short frame", 0, b"\0" * (64 * 48 * 4 - 4)),
            ("time going back", 100, flat_frame(64, 48, 0, 0, 0)),
        ]
        for what, second_time, second in rows:
            with self.subTest(what):
                path = self.target(what.replace(" ", "-") + ".mp4")
                client = Client(self.service)
                self.assertEqual(client.open(path, 64, 48)[0], 0)
                client.frame(200, flat_frame(64, 48, 0, 0, 0))
                client.frame(second_time, second)
                self.assertEqual(client.status()[0], 0x80070057)

    def test_a_connection_closed_before_the_end_leaves_no_finished_file(self):
        path = self.target("abandoned.mp4")
        client = Client(self.service)
        self.assertEqual(client.open(path, 64, 48)[0], 0)
        for i in range(3):
            client.frame(i * 333_333, flat_frame(64, 48, 10, 20, 30))
        client.sock.close()
        code = None
        for _ in range(100):  # the service notices the close on its own thread
            code, _ = Client(self.service).probe(path)
            if code:
                break
            time.sleep(0.1)
        self.assertEqual(code, 0xC00D36BE)

    def test_an_encoder_that_dies_is_reported_while_frames_arrive(self):
        path = self.target("dying.mp4")
        client = Client(self.service)
        self.assertEqual(client.open(path, 64, 48)[0], 0)
        client.frame(0, flat_frame(64, 48, 0, 0, 0))
        # The service's child writing this file: an earlier test's encoder or probe may still
        # be ending, and the service's threads come and go.
        encoders = [pid for pid in self.children(self.service.process.pid) if path.encode() in self.command_line(pid)]
        self.assertEqual(len(encoders), 1)
        os.kill(encoders[0], signal.SIGKILL)
        client.sock.settimeout(0.2)
        got = None
        for i in range(1, 200):  # the failure comes unasked, once the service sees it
            client.frame(i * 333_333, flat_frame(64, 48, 0, 0, 0))
            try:
                got = client.status()
                break
            except socket.timeout:
                pass
        client.sock.settimeout(60)
        self.assertIsNotNone(got)
        self.assertEqual(got[0], 0x80004005)
        self.assertIn("ffmpeg", got[1])
        self.assertEqual(client.end()[0], 0x80004005)

    def test_ends_when_the_watched_process_does(self):
        with tempfile.TemporaryDirectory() as folder:
            info = os.path.join(folder, "service.txt")
            watched = subprocess.Popen(["sleep", "60"])
            service = subprocess.Popen([sys.executable, SERVICE, info, "--watch-pid", str(watched.pid)])
            try:
                wait_for_file(info)
                self.assertEqual(oct(os.stat(info).st_mode & 0o777), "0o600")
                watched.kill()
                watched.wait()
                self.assertEqual(service.wait(timeout=30), 0)
                self.assertFalse(os.path.exists(info))
            finally:
                if service.poll() is None:
                    service.send_signal(signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
