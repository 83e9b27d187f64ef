# SPDX-License-Identifier: Apache-2.0
"""A throw-away RFC 3161 time-stamp authority on the loopback, for signing
tests: answers each POSTed time-stamp request with `openssl ts -reply`.

    timestamp_authority.py OPENSSL_TS_CONFIG PORT_FILE

Listens on 127.0.0.1, on a port the system picks, which it writes to
PORT_FILE once it accepts requests.
"""
import http.server
import os
import subprocess
import sys
import tempfile


class TimeStampHandler(http.server.BaseHTTPRequestHandler):
    config = ""

    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with tempfile.TemporaryDirectory() as work:
            query = os.path.join(work, "request.tsq")
            reply = os.path.join(work, "reply.tsr")
            with open(query, "wb") as f:
                f.write(request)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", self.config,
                                   "-queryfile", query, "-out", reply],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                sys.stderr.write(made.stderr)
                self.send_error(500, "openssl ts -reply failed")
                return
            with open(reply, "rb") as f:
                answer = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: timestamp_authority.py OPENSSL_TS_CONFIG PORT_FILE")
    TimeStampHandler.config = sys.argv[1]
    server = http.server.HTTPServer(("127.0.0.1", 0), TimeStampHandler)
    with open(sys.argv[2] + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(sys.argv[2] + ".new", sys.argv[2])
    server.serve_forever()


if __name__ == "__main__":
    main()
