#!/usr/bin/env python3
"""A WebSocket peer on raw sockets (standard library only) that tests drive against the ws component.

  ws_peer.py server SCENARIO [SUBPROTOCOL]   listens on 127.0.0.1, prints "PORT <n>", serves one
                                            client (answering with SUBPROTOCOL, when given)
  ws_peer.py client PORT SCENARIO            connects to 127.0.0.1:PORT with the target "/peer?x=1"

A last argument "tls=DIR" makes it speak TLS: a server with DIR/cert.pem and DIR/key.pem, a client
that takes any certificate.

It prints one line per event: "REQUEST <target>", "PROTOCOL <list>", "STATUS <status line>",
"TEXT <text>", "COMPRESSED TEXT <text>", "BINARY <hex>", "PING <text>", "PONG <text>",
"CLOSE <code>", "FRAME <opcode>", "READY", "EOF" (the connection ended), "TIMEOUT" (the peer's own
limit of 30 s passed). Scenarios: see SCENARIOS at the end.
"""
import base64
import hashlib
import os
import select
import signal
import socket
import ssl
import struct
import sys
import zlib

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def out(*words):
    print(*words, flush=True)


def xor(data, key):
    if not data:
        return data
    k = (key * (len(data) // 4 + 1))[: len(data)]
    return (int.from_bytes(data, "big") ^ int.from_bytes(k, "big")).to_bytes(len(data), "big")


class Conn:
    def __init__(self, sock, client, deflate=False, subprotocol=None):
        self.sock, self.client, self.deflate, self.buf = sock, client, deflate, bytearray()
        self.subprotocol = subprotocol

    def read_exact(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk
        data = bytes(self.buf[:n])
        del self.buf[:n]
        return data

    def read_head(self):
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError
            self.buf += chunk
        head, rest = bytes(self.buf).split(b"\r\n\r\n", 1)
        self.buf = bytearray(rest)
        lines = head.decode("latin-1").split("\r\n")
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            fields[name.strip().lower()] = value.strip()
        return lines[0], fields

    # length: the length the header claims, when it is not that of the payload.
    def send_frame(self, opcode, payload=b"", fin=True, rsv=0, masked=None, length=None):
        self.sock.sendall(self.frame(opcode, payload, fin, rsv, masked, length))

    def frame(self, opcode, payload=b"", fin=True, rsv=0, masked=None, length=None):
        masked = self.client if masked is None else masked
        n = len(payload) if length is None else length
        head = bytes([(0x80 if fin else 0) | (rsv << 4) | opcode])
        bit = 0x80 if masked else 0
        if n < 126:
            head += bytes([bit | n])
        elif n < 65536:
            head += bytes([bit | 126]) + struct.pack("!H", n)
        else:
            head += bytes([bit | 127]) + struct.pack("!Q", n)
        if masked:
            key = os.urandom(4)
            head += key
            payload = xor(payload, key)
        return head + payload

    def recv_frame(self):
        b0, b1 = self.read_exact(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack("!H", self.read_exact(2))[0]
        elif n == 127:
            n = struct.unpack("!Q", self.read_exact(8))[0]
        key = self.read_exact(4) if b1 & 0x80 else None
        payload = self.read_exact(n)
        return b0 & 0x80, (b0 >> 4) & 7, b0 & 0x0F, xor(payload, key) if key else payload

    # The next data message as (opcode, bytes, compressed); answers pings; None after a close.
    def recv_message(self):
        parts, first, compressed = [], None, False
        while True:
            fin, rsv, op, payload = self.recv_frame()
            if op == 9:
                out("PING", payload.decode())
                self.send_frame(10, payload)
                continue
            if op == 10:
                out("PONG", payload.decode())
                continue
            if op == 8:
                out("CLOSE", struct.unpack("!H", payload[:2])[0] if len(payload) >= 2 else 1005)
                try:
                    self.send_frame(8, payload[:2])
                except OSError:
                    pass
                return None
            if first is None:
                first, compressed = op, bool(rsv & 4)
            parts.append(payload)
            if fin:
                break
        data = b"".join(parts)
        if compressed:
            data = zlib.decompressobj(-15).decompress(data + b"\x00\x00\xff\xff")
        return first, data, compressed

    def send_text(self, text, compress=False):
        data = text.encode()
        if compress:
            c = zlib.compressobj(wbits=-15)
            data = (c.compress(data) + c.flush(zlib.Z_SYNC_FLUSH))[:-4]
        self.send_frame(1, data, rsv=4 if compress else 0)

    # Prints each message; sends it back when `reply`.
    def echo(self, reply=True):
        while True:
            message = self.recv_message()
            if message is None:
                return
            op, data, compressed = message
            prefix = "COMPRESSED " if compressed else ""
            if op == 1:
                text = data.decode()
                out(prefix + "TEXT", text if len(text) < 200 else "len=%d" % len(text))
            else:
                out(prefix + "BINARY", data.hex() if len(data) < 100 else "len=%d" % len(data))
            if reply:
                self.send_frame(op, data)

    def wait_close(self):
        while self.recv_message() is not None:
            pass


def server_handshake(conn):
    _, fields = conn.read_head()
    key = fields.get("sec-websocket-key", "")
    accept = base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()
    if "sec-websocket-protocol" in fields:
        out("PROTOCOL", fields["sec-websocket-protocol"])
    extra = ""
    if conn.subprotocol:
        extra += "Sec-WebSocket-Protocol: %s\r\n" % conn.subprotocol
    if conn.deflate and "permessage-deflate" in fields.get("sec-websocket-extensions", ""):
        extra += "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover; client_no_context_takeover\r\n"
    else:
        conn.deflate = False
    conn.sock.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: %s\r\n%s\r\n" % (accept, extra)).encode())


# early: bytes written in the same write as the request (frames sent before the answer came).
def client_handshake(conn, port, early=b""):
    key = base64.b64encode(os.urandom(16)).decode()
    conn.sock.sendall(("GET /peer?x=1 HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                       % (port, key)).encode() + early)
    status, _ = conn.read_head()
    out("STATUS", status)
    return " 101 " in status


def bad_frame(name):
    # Each sends one frame that a conforming endpoint must refuse, then waits for its close.
    def run(conn):
        if name == "rsv":
            conn.send_frame(1, b"x", rsv=2)
        elif name == "bigcontrol":
            conn.send_frame(9, b"x" * 126)
        elif name == "badutf8":
            conn.send_frame(1, b"ok \xff\xfe")
        elif name == "toobig":
            conn.send_frame(2, b"\0" * 1024, length=16 * 1024 * 1024 + 1)
        elif name == "unmasked":
            conn.send_frame(1, b"hello", masked=False)
        elif name == "masked":
            conn.send_frame(1, b"hello", masked=True)
        conn.wait_close()
    return run


def fragments(conn):
    conn.send_frame(1, b"hello ", fin=False)
    conn.send_frame(9, b"between")
    conn.send_frame(0, b"fragmented ", fin=False)
    conn.send_frame(0, "w\u00f6rld".encode(), fin=True)
    conn.send_frame(2, b"\x00\x01", fin=False)
    conn.send_frame(0, b"\x02\x03", fin=True)
    conn.echo(reply=False)


# Answers nothing, pings included: prints each frame's opcode until the connection ends.
def silent(conn):
    while True:
        out("FRAME", conn.recv_frame()[2])


# Sends a close frame, then answers nothing and prints what comes until the end of the component's
# side ("EOF"), but keeps its own side open until SIGUSR1 comes; then it leaves without a word.
def close_and_hold(conn):
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
    conn.send_frame(8, struct.pack("!H", 1000))
    try:
        silent(conn)
    except socket.timeout:
        out("TIMEOUT")
    except (EOFError, OSError):
        out("EOF")
    signal.sigwait({signal.SIGUSR1})
    os._exit(0)


# Reads nothing until SIGUSR1 comes ("READY" once it may); then prints what comes until the end.
# `then`: once the component's message has begun to arrive, sends a frame that the component then
# answers only after its message: "bad", a frame it must refuse (reserved bits set); "close", a close.
def stall(then=None):
    def run(conn):
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
        if then:
            select.select([conn.sock], [], [])
            if then == "bad":
                conn.send_frame(1, b"x", rsv=2)
            else:
                conn.send_frame(8, struct.pack("!H", 1000))
        out("READY")
        signal.sigwait({signal.SIGUSR1})
        silent(conn)
    return run


# A server that refuses the upgrade with an HTTP status.
def refuse(status):
    def run(conn):
        conn.read_head()
        conn.sock.sendall(("HTTP/1.1 %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % status).encode())
    return run


# A client whose first message went out with its upgrade request; the next one after the answer.
def early_and_later(conn):
    conn.send_text("later")
    conn.echo(reply=False)


def close_4000(conn):
    conn.send_frame(8, struct.pack("!H", 4000) + b"bye")
    conn.wait_close()


def deflate(conn):
    if conn.deflate:
        conn.send_text("compressed hello", compress=True)
    conn.echo()


SCENARIOS = {
    "echo": lambda conn: conn.echo(),
    "silent": silent,
    "fragments": fragments,
    "close4000": close_4000,
    "deflate": deflate,
    "rsv": bad_frame("rsv"),
    "bigcontrol": bad_frame("bigcontrol"),
    "badutf8": bad_frame("badutf8"),
    "toobig": bad_frame("toobig"),
    "unmasked": bad_frame("unmasked"),
    "masked": bad_frame("masked"),
    "early": early_and_later,
    "closehold": close_and_hold,
    "stall": stall(),
    "stallbad": stall("bad"),
    "stallclose": stall("close"),
}
REFUSALS = {"403": refuse("403 Forbidden"), "404": refuse("404 Not Found")}


def main():
    tls = sys.argv[-1][4:] if sys.argv[-1].startswith("tls=") else None
    if tls is not None:
        del sys.argv[-1]
    role = sys.argv[1]
    try:
        if role == "server":
            scenario = sys.argv[2]
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.settimeout(30)
            out("PORT", listener.getsockname()[1])
            sock, _ = listener.accept()
            sock.settimeout(30)
            if tls is not None:
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(os.path.join(tls, "cert.pem"), os.path.join(tls, "key.pem"))
                sock = context.wrap_socket(sock, server_side=True)
            conn = Conn(sock, client=False, deflate=scenario == "deflate",
                        subprotocol=sys.argv[3] if len(sys.argv) > 3 else None)
            if scenario in REFUSALS:
                REFUSALS[scenario](conn)
                out("EOF")
                return
            server_handshake(conn)
        else:
            port, scenario = int(sys.argv[2]), sys.argv[3]
            sock = socket.create_connection(("127.0.0.1", port), timeout=30)
            if tls is not None:
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
                context.check_hostname = False
                context.verify_mode = ssl.CERT_NONE
                sock = context.wrap_socket(sock)
            conn = Conn(sock, client=True)
            if scenario in ("http", "garbage"):
                sock.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" if scenario == "http" else b"\x00\x01junk\r\n\r\n")
                out("STATUS", conn.read_head()[0])
                return
            first = conn.frame(1, b"early") if scenario == "early" else b""
            if not client_handshake(conn, port, first):
                return
        SCENARIOS[scenario](conn)
    except socket.timeout:
        out("TIMEOUT")
        return
    except (EOFError, OSError):
        pass
    out("EOF")


if __name__ == "__main__":
    main()
