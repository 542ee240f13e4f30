#!/usr/bin/env python3
"""An HTTPS release server for tests, on loopback.

Serves the files of --root ("/" serves index.html), except that a file <name>.status beside
<name> makes <name> answer that status instead, and a file <name>.redirect makes <name> redirect
(302) to the address the file holds. A few paths misbehave on purpose:

  /status/<code>             answers that status with a short text body
  /raw-status/<code>/<text>  answers that status with the percent-decoded bytes of <text> as its
                             reason phrase, whatever they are
  /redirect/<n>/<path>       n redirects (302) in a row, then /<path>
  /redirect-to/<host>/<path> one redirect to https://<host>/<path>
  /location?to=<address>     one redirect to the (percent-encoded) address, whatever it is
  /raw-location?to=<bytes>   one redirect to the percent-decoded bytes, sent as they are
  /chunked/<path>            /<path> with Transfer-Encoding: chunked (no exact length)
  /truncated/<path>          /<path> announced whole, half sent, then the connection closed
  /slow/<path>               /<path> sent in small blocks with pauses between them
  /announce/<length>/<path>  /<path> announced as <length> bytes, sent, then the connection closed
  /gated/<path>              /<path> announced whole, its first half sent, the rest held until
                             the file named by --gate exists (a test creates it once it has seen
                             the transfer under way)

Prints "port <n>" on its first line once it listens. With --log, appends one JSON line per
request: the path, the client's port (one per connection) and the request headers.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

BLOCK = 1 << 20
# How often a held body looks for its gate file.
GATE_POLL = 0.05


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KesselGrintTestServer"
    # Each write goes out at once, as web servers send their answers (TCP_NODELAY): with Nagle's
    # algorithm a short body waits behind the client's delayed acknowledgement of the headers.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.server.record(self)
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.lstrip("/").split("/")
        try:
            if parts[0] == "status" and len(parts) >= 2:
                self.send_text(int(parts[1]), "status %s\n" % parts[1])
            elif parts[0] == "raw-status" and len(parts) >= 3:
                self.send_raw_status(int(parts[1]), urllib.parse.unquote_to_bytes(parts[2]))
            elif parts[0] == "redirect" and len(parts) >= 2:
                left = int(parts[1])
                rest = "/".join(parts[2:])
                self.redirect("/redirect/%d/%s" % (left - 1, rest) if left > 1 else "/" + rest)
            elif parts[0] == "redirect-to" and len(parts) >= 2:
                self.redirect("https://%s/%s" % (parts[1], "/".join(parts[2:])))
            elif parts[0] == "location":
                self.redirect(urllib.parse.parse_qs(url.query)["to"][0])
            elif parts[0] == "raw-location":
                self.redirect(urllib.parse.parse_qs(url.query, encoding="latin-1")["to"][0])
            elif parts[0] == "chunked":
                self.send_chunked(self.read_file(parts[1:]))
            elif parts[0] == "truncated":
                self.send_truncated(self.read_file(parts[1:]))
            elif parts[0] == "slow":
                self.send_slowly(self.read_file(parts[1:]))
            elif parts[0] == "gated" and self.server.gate:
                self.send_gated(self.read_file(parts[1:]))
            elif parts[0] == "announce" and len(parts) >= 2:
                self.send_announced(int(parts[1]), self.read_file(parts[2:]))
            else:
                self.send_file(parts)
        except FileNotFoundError:
            self.send_text(404, "not found\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def read_file(self, parts):
        path = os.path.realpath(os.path.join(self.server.root, *parts))
        if not path.startswith(self.server.root + os.sep) or not os.path.isfile(path):
            raise FileNotFoundError(path)
        with open(path, "rb") as f:
            return f.read()

    def send_text(self, status, text):
        body = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_raw_status(self, status, reason):
        # The status line goes out as Latin-1, so each byte of the reason is sent unchanged.
        self.send_response(status, reason.decode("latin-1"))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_file(self, parts):
        if parts == [""]:
            parts = ["index.html"]
        path = os.path.realpath(os.path.join(self.server.root, *parts))
        if not path.startswith(self.server.root + os.sep):
            raise FileNotFoundError(path)
        if os.path.isfile(path + ".status"):
            with open(path + ".status") as f:
                return self.send_text(int(f.read()), "status\n")
        if os.path.isfile(path + ".redirect"):
            with open(path + ".redirect") as f:
                return self.redirect(f.read())
        if not os.path.isfile(path):
            raise FileNotFoundError(path)
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            while block := f.read(BLOCK):
                self.wfile.write(block)

    def send_chunked(self, body):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for start in range(0, len(body), 64 * 1024):
            block = body[start:start + 64 * 1024]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
        self.wfile.write(b"0\r\n\r\n")

    def send_truncated(self, body):
        self.send_announced(len(body), body[: len(body) // 2])

    def send_announced(self, length, body):
        self.send_response(200)
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def send_slowly(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for start in range(0, len(body), self.server.slow_block):
            self.wfile.write(body[start:start + self.server.slow_block])
            self.wfile.flush()
            time.sleep(self.server.slow_interval)

    def send_gated(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        half = len(body) // 2
        self.wfile.write(body[:half])
        self.wfile.flush()
        while not os.path.exists(self.server.gate):
            time.sleep(GATE_POLL)
        self.wfile.write(body[half:])


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, args):
        super().__init__(address, Handler)
        self.root = os.path.realpath(args.root)
        self.slow_block = args.slow_block
        self.slow_interval = args.slow_interval
        self.gate = args.gate
        self.log_file = args.log
        self.log_lock = threading.Lock()
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(args.cert, args.key)

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, not the accepting one.
        try:
            request = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            request.close()
            return
        super().finish_request(request, client_address)

    def record(self, handler):
        if not self.log_file:
            return
        entry = {
            "path": handler.path,
            "peer": handler.client_address[1],
            "headers": {k.lower(): v for k, v in handler.headers.items()},
        }
        with self.log_lock, open(self.log_file, "a") as log:
            log.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    parser.add_argument("--slow-block", type=int, default=1024)
    parser.add_argument("--slow-interval", type=float, default=0.1)
    parser.add_argument("--gate", help="the file whose existence lets /gated/ bodies finish")
    args = parser.parse_args()
    server = Server((args.host, args.port), args)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
