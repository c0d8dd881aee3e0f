#!/usr/bin/env python3
"""HTTPS server for the web-service client's tests, on 127.0.0.1 only.

Usage: https_test_server.py FOLDER
Makes a test certificate authority and a server certificate for 127.0.0.1 in FOLDER (ca.pem is
what the client trusts; other-ca.pem is an authority that signed nothing of this server), then
serves and prints "port N" once it listens.

Paths:
  /api/rpc2.php  answers a POST with {"success": true, "returnValue": {"body": <form body>,
                 "agent": <User-Agent>}}
  /changelog     plain text "Fixed things."
  /redirect      302 to a plain-http address
  /huge          a 1 MiB reply
  /slow          waits 60 s before answering
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import time


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    path = lambda name: os.path.join(folder, name)
    for ca in ("ca", "other-ca"):
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-keyout", path(ca + ".key"), "-out", path(ca + ".pem"), "-subj", "/CN=Zel test " + ca)
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"),
        "-out", path("server.csr"), "-subj", "/CN=127.0.0.1")
    with open(path("server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"),
        "-CAkey", path("ca.key"), "-CAcreateserial", "-days", "2", "-out", path("server.pem"),
        "-extfile", path("server.ext"))
    return path("server.pem"), path("server.key")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        if self.path == "/api/rpc2.php":
            answer = {"success": True,
                      "returnValue": {"body": body, "agent": self.headers.get("User-Agent", "")}}
            self.reply(200, json.dumps(answer).encode("utf-8"))
        else:
            self.do_GET()

    def do_GET(self):
        if self.path == "/changelog":
            self.reply(200, b"Fixed things.")
        elif self.path == "/redirect":
            self.reply(302, b"", [("Location", "http://127.0.0.1:9/api/rpc2.php")])
        elif self.path == "/huge":
            self.reply(200, b"{" + b" " * (1 << 20) + b"}")
        elif self.path == "/slow":
            time.sleep(60)
            self.reply(200, b"{}")
        else:
            self.reply(404, b"")


def main():
    certificate, key = make_certificates(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
