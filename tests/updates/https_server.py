#!/usr/bin/env python3
"""The maker's site as the update tests need it: HTTPS on the loopback interface only, with
the test bed's certificate for "localhost". Serves a bounded number of requests, or stops at
its deadline, whichever comes first.

usage: https_server.py CERT KEY PORT_FILE
"""
import hashlib
import http.server
import json
import ssl
import sys
import time

MAX_REQUESTS = 200
LIFETIME_SECONDS = 180

INSTALLER = b"MZ" + bytes(range(256)) * 64
DIGEST = hashlib.sha256(INSTALLER).hexdigest()
NOT_EXE = b"ZM" + INSTALLER[2:]
NOT_EXE_DIGEST = hashlib.sha256(NOT_EXE).hexdigest()
OTHER_DIGEST = "ab" * 32  # announced for a body that has another digest


def page(version, download):
    block = {"@type": "SoftwareApplication", "url": "https://localhost/apps/zelmot",
             "applicationVersion": version, "downloadUrl": download}
    organisation = {"@type": "Organization", "url": "https://localhost/apps/zelmot"}
    return ("<html><head>"
            f'<script type="application/ld+json">{json.dumps(organisation)}</script>'
            f'<script type="application/ld+json">{json.dumps(block)}</script>'
            "</head><body>Zelmot</body></html>").encode()


hits = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        hits[path] = hits.get(path, 0) + 1
        if path == "/apps/zelmot":
            self.send_body(page("27.0.0.0", f"https://localhost/api/app-releases/file/zelmot-{DIGEST.upper()}.exe"))
        elif path == f"/api/app-releases/file/zelmot-{DIGEST.upper()}.exe":
            self.send_body(INSTALLER)
        elif path == f"/api/app-releases/file/zelmot-{OTHER_DIGEST}.exe":
            self.send_body(INSTALLER)
        elif path == f"/api/app-releases/file/zelmot-{NOT_EXE_DIGEST}.exe":
            self.send_body(NOT_EXE)
        elif path == "/headers":
            lines = [f"{k}: {v}" for k, v in self.headers.items()]
            self.send_body("\n".join(lines).encode())
        elif path == "/redirect":
            self.send_body(b"moved", 302, [("Location", "/redirect-target")])
        elif path.startswith("/hits?"):
            self.send_body(str(hits.get(path[len("/hits?"):], 0)).encode())
        elif path == "/empty":
            self.send_body(b"")
        elif path.startswith("/bytes/"):
            self.send_body(b"x" * int(path[len("/bytes/"):]))
        elif path == "/slow":
            # Three chunks 0.8 s apart, without a length: the body ends when the connection does.
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            for _ in range(3):
                self.wfile.write(b"y" * 100)
                self.wfile.flush()
                time.sleep(0.8)
            self.close_connection = True
        else:
            self.send_body(b"not here", 404)


def main():
    cert, key, port_file = sys.argv[1:4]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.timeout = 1
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    import os
    os.replace(port_file + ".part", port_file)
    deadline = time.monotonic() + LIFETIME_SECONDS
    served = 0
    while served < MAX_REQUESTS and time.monotonic() < deadline:
        server.handle_request()
        served += 1


if __name__ == "__main__":
    main()
