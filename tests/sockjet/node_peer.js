// A real peer for the WebSocket module's tests: Node.js with its `ws` package (the one bench_ws uses).
//
//   node node_peer.js <ws package folder> server          listens on 127.0.0.1, prints "PORT <n>"
//   node node_peer.js <ws package folder> client <port>   runs the client's checks against a server
//
// The server answers by request target: "/echo" sends every message back; "/fragments" sends a
// text in two fragments with a ping between them, then a binary message in two fragments;
// "/close/<code>" closes with that code and the reason "bye"; "/forbidden" is refused with 403.
// It prints "PONG <data>" for each pong and "CLOSED <target> <code>" for each connection that ends.
//
// The client's checks, one line each: echoes of texts and binaries of the sizes below, a fragmented
// text with a ping between its fragments, closes with 1000, 1001 and 4000, the server's own close
// (it closes a connection that sends "close"), a refused upgrade, and frames that a server must
// refuse (unmasked, a reserved opcode, a text that is not UTF-8), each on a raw connection of its
// own while another connection goes on echoing.
"use strict";
const crypto = require("crypto");
const net = require("net");
const WebSocket = require(process.argv[2]);

const out = (...words) => console.log(words.join(" "));
const SIZES = [0, 125, 126, 65535, 65536, 4 * 1024 * 1024];

function serve() {
  const server = new WebSocket.WebSocketServer({
    host: "127.0.0.1",
    port: 0,
    perMessageDeflate: false,
    verifyClient: (info, done) => (info.req.url === "/forbidden" ? done(false, 403) : done(true)),
  });
  server.on("connection", (socket, request) => {
    const target = request.url;
    socket.on("pong", (data) => out("PONG", data.toString()));
    socket.on("close", (code) => out("CLOSED", target, code));
    if (target === "/echo") {
      socket.on("message", (data, isBinary) => socket.send(data, { binary: isBinary }));
    } else if (target === "/fragments") {
      socket.send("hello ", { fin: false });
      socket.ping("between");
      socket.send("w\u00f6rld", { fin: true });
      socket.send(Buffer.from([0, 1]), { binary: true, fin: false });
      socket.send(Buffer.from([2, 3]), { binary: true, fin: true });
    } else if (target.startsWith("/close/")) {
      socket.close(Number(target.slice(7)), "bye");
    }
  });
  server.on("listening", () => out("PORT", server.address().port));
}

// Resolves with the next event of a client: ["open"], ["text", string], ["binary", Buffer],
// ["close", code], ["refused", status] or ["error", message].
function events(socket) {
  const queue = [], waiting = [];
  const push = (e) => (waiting.length ? waiting.shift()(e) : queue.push(e));
  socket.on("open", () => push(["open"]));
  socket.on("message", (data, isBinary) => push(isBinary ? ["binary", data] : ["text", data.toString()]));
  socket.on("close", (code) => push(["close", code]));
  socket.on("unexpected-response", (req, res) => push(["refused", res.statusCode]));
  socket.on("error", (e) => push(["error", e.message]));
  return () => (queue.length ? Promise.resolve(queue.shift()) : new Promise((r) => waiting.push(r)));
}

function open(port, target) {
  const socket = new WebSocket("ws://127.0.0.1:" + port + target, { perMessageDeflate: false });
  return { socket, next: events(socket) };
}

// A raw connection that upgrades by hand and writes `frame`; resolves with the code of the close
// frame it gets back ("none" when the connection ends without one).
function rawFrame(port, frame) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    let buffer = Buffer.alloc(0), upgraded = false, done = false;
    const end = (code) => {
      if (done) return;
      done = true;
      resolve(code);
      socket.destroy();
    };
    socket.on("connect", () => {
      socket.write("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
                   "Sec-WebSocket-Key: " + crypto.randomBytes(16).toString("base64") +
                   "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    });
    socket.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const head = buffer.indexOf("\r\n\r\n");
        if (head < 0) return;
        upgraded = true;
        buffer = buffer.subarray(head + 4);
        socket.write(frame);
      }
      // The answer: a close frame from the server (unmasked, its payload under 126 bytes).
      if (buffer.length >= 4 && (buffer[0] & 0x0f) === 8) end(buffer.readUInt16BE(2));
    });
    socket.on("close", () => end("none"));
    socket.on("error", () => end("none"));
  });
}

// A client frame: FIN, the opcode, masked with a random key unless `masked` is false.
function clientFrame(opcode, payload, masked = true) {
  const key = crypto.randomBytes(4);
  const head = Buffer.from([0x80 | opcode, (masked ? 0x80 : 0) | payload.length]);
  if (!masked) return Buffer.concat([head, payload]);
  return Buffer.concat([head, key, Buffer.from(payload.map((b, i) => b ^ key[i % 4]))]);
}

async function check(port) {
  const echo = open(port, "/echo");
  out("echo", (await echo.next())[0]);
  for (const size of SIZES) {
    const text = "abcdefghijklmnopqrstuvwxyz".repeat(Math.ceil(size / 26)).slice(0, size);
    echo.socket.send(text);
    const [kind, got] = await echo.next();
    out("ECHO text", size, kind, got === text ? "same" : "different");
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7) & 255;
    echo.socket.send(bytes);
    const [kind2, got2] = await echo.next();
    out("ECHO binary", size, kind2, Buffer.isBuffer(got2) && got2.equals(bytes) ? "same" : "different");
  }

  const pong = new Promise((resolve) => echo.socket.once("pong", (data) => resolve(data.toString())));
  echo.socket.send("hello ", { fin: false });
  echo.socket.ping("between");
  echo.socket.send("w\u00f6rld", { fin: true });
  out("FRAGMENTED", ...(await echo.next()));
  out("PONG", await pong);

  for (const code of [1000, 1001, 4000]) {
    const c = open(port, "/bye");
    await c.next();
    c.socket.close(code, "bye");
    out("CLOSE", code, "answered", ...(await c.next()));
  }
  const closed = open(port, "/closeme");
  await closed.next();
  closed.socket.send("close");
  out("SERVER CLOSE", ...(await closed.next()));

  const refused = open(port, "/forbidden");
  out("UPGRADE", ...(await refused.next()));

  const bad = [
    ["unmasked", clientFrame(1, Buffer.from("hello"), false)],
    ["reserved opcode", clientFrame(3, Buffer.from("hello"))],
    ["bad UTF-8", clientFrame(1, Buffer.from([0x6f, 0x6b, 0xff, 0xfe]))],
  ];
  for (const [name, frame] of bad) {
    out("INVALID", name, "answered with", await rawFrame(port, frame));
    echo.socket.send("still there");
    out("OTHER", ...(await echo.next()));
  }
  echo.socket.close(1000);
  await echo.next();
}

if (process.argv[3] === "server") {
  serve();
} else {
  check(Number(process.argv[4])).then(
    () => out("DONE"),
    (e) => {
      out("FAILED", e.stack);
      process.exitCode = 1;
    });
}
