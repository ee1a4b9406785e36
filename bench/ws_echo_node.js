// The anchor of bench_ws: the same echo round trips as the script's, in Node.js with the ws package.
//   node ws_echo_node.js <ws package folder> <message bytes> <round trips>
// Prints "ELAPSED <ms>" for the timed round trips (after 200 untimed ones).
"use strict";
const WebSocket = require(process.argv[2]);
const size = Number(process.argv[3]);
const count = Number(process.argv[4]);
const warm = 200;

const server = new WebSocket.WebSocketServer({ host: "127.0.0.1", port: 0, perMessageDeflate: false });
server.on("connection", (s) => s.on("message", (data, isBinary) => s.send(data, { binary: isBinary })));
server.on("listening", () => {
  const client = new WebSocket("ws://127.0.0.1:" + server.address().port + "/", { perMessageDeflate: false });
  // Small messages as text, large ones as binary, as the script does.
  const payload = size <= 64 ? "x".repeat(size) : Buffer.alloc(size, 7);
  let left = warm + count;
  let t0 = 0;
  client.on("open", () => client.send(payload));
  client.on("message", () => {
    left--;
    if (left === count) t0 = performance.now();
    if (left > 0) return client.send(payload);
    console.log("ELAPSED " + (performance.now() - t0));
    client.close();
    server.close();
  });
});
