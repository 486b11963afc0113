#!/usr/bin/env python3
"""A local HTTPS server for the update feed tests, on the loopback interface only.

Makes a test CA and a server certificate for 127.0.0.1 in the folder given (with openssl), plus a
second CA that signed nothing, serves the feeds in the fixtures folder and a few bad answers, and
prints "PORT <port>" once it listens. It ends when its standard input closes.
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time

workdir, fixtures = sys.argv[1], sys.argv[2]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


for name in ("ca", "other-ca"):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN=Tenebrix test {name}",
            "-keyout", f"{name}.key", "-out", f"{name}.pem",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr")
with open(os.path.join(workdir, "server.ext"), "w") as ext:
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
        "-extfile", "server.ext", "-out", "server.pem")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        if not any(key == "Content-Length" for key, _ in headers):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        port = self.server.server_address[1]
        path = self.path
        if path == "/redirect-http":
            self.send(302, headers=[("Location", f"http://127.0.0.1:{port}/newer.xml")])
        elif path == "/redirect-https":
            self.send(302, headers=[("Location", f"https://127.0.0.1:{port}/newer.xml")])
        elif path == "/redirect-loop":
            self.send(302, headers=[("Location", "/redirect-loop")])
        elif path == "/server-error":
            self.send(500, b"broken")
        elif path == "/huge":
            # No length given: the client has to stop reading by itself.
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            self.end_headers()
            chunk = b"<!-- " + b"x" * 65536 + b" -->\n"
            try:
                for _ in range(1024):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True
        elif path == "/huge-declared":
            self.send(200, b"<rss>", headers=[("Content-Length", str(1 << 31))])
            self.close_connection = True
        elif path == "/slow":
            time.sleep(30)
            self.send(200, b"")
        else:
            name = os.path.basename(path)
            file = os.path.join(fixtures, name)
            if name and os.path.isfile(file):
                with open(file, "rb") as f:
                    self.send(200, f.read(), headers=[("Content-Type", "application/rss+xml")])
            else:
                self.send(404, b"not here")


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that refuse our certificate end their handshake on purpose


server = QuietServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(workdir, "server.pem"), os.path.join(workdir, "server.key"))
# The handshake runs in each request's thread, so that a client that gives up blocks nobody.
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(f"PORT {server.server_address[1]}", flush=True)
sys.stdin.read()
