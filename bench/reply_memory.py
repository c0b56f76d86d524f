#!/usr/bin/env python3
"""Peak memory of the plug-in per shape of reply, against the bound of four
times the body plus 32 MiB.

A loopback server answers every request with the reply of one shape; the
plug-in runs one command against it under GNU time, which reports the peak
resident set. The shapes are those a broken or hostile server can send under
the 64 MiB cap: long lists of tiny elements, deep and wide documents, a huge
error body, and a huge token reply of the identity provider.
"""

import argparse
import base64
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

MIB = 1024 * 1024


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def jwt(claims):
    return b64url(b'{"alg":"HS256","typ":"JWT"}') + "." + b64url(json.dumps(claims).encode()) + ".c2ln"


def repeat(element, size, opening="[", closing="]"):
    """A list of copies of element, up to size bytes."""
    count = (size - len(opening) - len(closing)) // (len(element) + 1)
    return (opening + ",".join([element] * count) + closing).encode()


def realistic(size):
    one = json.dumps({"namespace": "nv-observe", "instanceName": "bench-logdna-1", "instanceId": "0b7d4e5f-9a8b",
                      "crn": "crn:tamsor:logdna:tm-east:standin:0b7d4e5f-9a8b", "agentKey": "00000000000001",
                      "daemonsetName": "logdna-agent", "agentNamespace": "nv-observe", "privateEndpoint": True,
                      "discoveredAgent": False})
    return repeat(one, size)


def wide_object(size):
    """One object with as many distinct short members as fit."""
    parts, total, i = [], 2, 0
    while total < size - 16:
        member = '"k%x":0' % i
        parts.append(member)
        total += len(member) + 1
        i += 1
    return ("{" + ",".join(parts) + "}").encode()


def shapes(size):
    """(name, command, status, content type, body)."""
    return [
        ("realistic configurations", "list", 200, "application/json", realistic(size)),
        ("[1,1,...]", "list", 200, "application/json", repeat("1", size)),
        ("[{},{},...]", "list", 200, "application/json", repeat("{}", size)),
        ('["x",...]', "list", 200, "application/json", repeat('"x"', size)),
        ("[[],[],...]", "list", 200, "application/json", repeat("[]", size)),
        ('[{"crn":"x"},...]', "list", 200, "application/json", repeat('{"crn":"x"}', size)),
        ("one object of distinct members", "show", 200, "application/json", wide_object(size)),
        ("one string as long as the body", "show", 200, "application/json",
         b'{"instanceName":"big","agentKey":"' + b"k" * (size - 40) + b'"}'),
        ("one escaped string as long as the body", "show", 200, "application/json",
         b'{"instanceName":"' + b"\\u00e9" * ((size - 40) // 6) + b'"}'),
        ('{"a":[0,0,...]}', "show", 200, "application/json", repeat("0", size, '{"a":[', "]}")),
        ("500, text body", "list", 500, "text/plain", b"x" * size),
        ("500, JSON list body", "list", 500, "application/json", repeat("0", size)),
        ("identity provider, token reply", "refresh", 200, "application/json",
         repeat("0", size, '{"access_token":"a","refresh_token":"r","x":[', "]}")),
        ("identity provider, error body", "refresh", 400, "application/json", repeat("0", size, '{"errorCode":[', "]}")),
    ]


class Server:
    """Answers every request on loopback with one reply, read whole first."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.url = "http://127.0.0.1:%d" % self.sock.getsockname()[1]
        self.reply = b""
        threading.Thread(target=self.serve, daemon=True).start()

    def set(self, status, content_type, body):
        head = "HTTP/1.1 %d X\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
            status, content_type, len(body))
        self.reply = head.encode() + body

    def serve(self):
        while True:
            conn, _ = self.sock.accept()
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                data += chunk
            head, _, rest = data.partition(b"\r\n\r\n")
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
                    while len(rest) < length:
                        chunk = conn.recv(65536)
                        if not chunk:
                            break
                        rest += chunk
            if head.startswith(b"GET /vexa/list/"):
                body = b"[]"
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n" + body)
            else:
                conn.sendall(self.reply)
        except OSError:
            pass
        finally:
            conn.close()


def run(plugin, server, command, work):
    home = os.path.join(work, "home")
    config_dir = os.path.join(home, ".skyrun")
    os.makedirs(config_dir, exist_ok=True)
    now = int(time.time())
    # A refresh is asked for by a token that has run out.
    exp = now - 60 if command == "refresh" else now + 3600
    config = {"IAMEndpoint": server.url, "IAMToken": "Bearer " + jwt({"sub": "u", "exp": exp}),
              "IAMRefreshToken": "refresh", "Region": "tm-east", "Account": {"GUID": "acct-1"}}
    with open(os.path.join(config_dir, "config.json"), "w") as f:
        json.dump(config, f)
    words = {"list": ["list", "--cluster", "c"], "show": ["show", "--cluster", "c", "--instance", "i"],
             "refresh": ["list", "--cluster", "c"]}[command]
    env = {"HOME": home, "SKYRUN_CONFIG_HOME": config_dir, "SKYRUN_CLI": "skyrun", "PATH": "/usr/bin:/bin",
           "SKYRUN_PLUGIN_NAMESPACE": "nv logging config", "TARN_API_DROM_ENDPOINT": server.url,
           "TARN_PLUGIN_REPO_ENDPOINT": server.url, "IAM_ENDPOINT": server.url}
    report = os.path.join(work, "time.out")
    started = time.monotonic()
    with open(os.devnull, "w") as devnull:
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, plugin] + words, env=env,
                              stdin=subprocess.DEVNULL, stdout=devnull, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - started
    with open(report) as f:
        peak = int(f.read().split()[-1]) * 1024
    status = done.returncode
    return peak, status, elapsed, done.stderr.decode(errors="replace").strip().splitlines()[:2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="directory of the built executables")
    parser.add_argument("--mib", type=int, default=60, help="body size in MiB (default 60, under the 64 MiB cap)")
    parser.add_argument("--only", default="", help="run only the shapes whose name holds this text")
    args = parser.parse_args()
    plugin = os.path.join(os.path.abspath(args.bin), "norvane-service")
    if not os.access(plugin, os.X_OK) or not os.access("/usr/bin/time", os.X_OK):
        sys.exit("reply_memory: needs %s and /usr/bin/time" % plugin)
    server = Server()
    size = args.mib * MIB
    print("| reply (%d MiB) | peak | bound | status | seconds |" % args.mib)
    print("|---|---|---|---|---|")
    failed = False
    with tempfile.TemporaryDirectory(prefix="nv-reply-memory-") as work:
        for name, command, status, content_type, body in shapes(size):
            if args.only not in name:
                continue
            server.set(status, content_type, body)
            peak, exit_status, elapsed, err = run(plugin, server, command, work)
            bound = 4 * len(body) + 32 * MIB
            mark = "" if peak <= bound else " (over)"
            failed = failed or peak > bound
            print("| %s | %.1f MiB%s | %.1f MiB | %d | %.1f |" % (name, peak / MIB, mark, bound / MIB, exit_status,
                                                                 elapsed))
            if os.environ.get("VERBOSE"):
                print("    " + " / ".join(err))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
