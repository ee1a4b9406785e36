// The anchor of bench_ws: the same echo round trips as the script's, in Node.js with the ws package.
//   node ws_echo_node.js <ws package folder> <message bytes> <round trips>
// Prints "ELAPSED <ms> CPU <ms>" for the timed round trips (after 200 untimed ones), the CPU time
// being that of every thread of the process, measured as the script side measures its own.
"use strict";
const fs = require("fs");
const WebSocket = require(process.argv[2]);
const size = Number(process.argv[3]);
const count = Number(process.argv[4]);
const warm = 200;

function cpuMs() {
  let ns = 0;
  for (const task of fs.readdirSync("/proc/self/task")) {
    try {
      ns += Number(fs.readFileSync("/proc/self/task/" + task + "/schedstat", "latin1").split(" ")[0]);
    } catch (e) {
      // the thread ended meanwhile
    }
  }
  return ns / 1e6;
}

const server = new WebSocket.WebSocketServer({ host: "127.0.0.1", port: 0, perMessageDeflate: false });
server.on("connection", (s) => s.on("message", (data, isBinary) => s.send(data, { binary: isBinary })));
server.on("listening", () => {
  const client = new WebSocket("ws://127.0.0.1:" + server.address().port + "/", { perMessageDeflate: false });
  // Small messages as text, large ones as binary, as the script does.
  const payload = size <= 64 ? "x".repeat(size) : Buffer.alloc(size, 7);
  let left = warm + count;
  let t0 = 0, cpu0 = 0;
  client.on("open", () => client.send(payload));
  client.on("message", () => {
    left--;
    if (left === count) {
      cpu0 = cpuMs();
      t0 = performance.now();
    }
    if (left > 0) return client.send(payload);
    const elapsed = performance.now() - t0;
    console.log("ELAPSED " + elapsed + " CPU " + (cpuMs() - cpu0));
    client.close();
    server.close();
  });
});
