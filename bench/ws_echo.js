// bench_ws's script side: a client and an echo server of the WebSocket module in one script.
// @SIZE@ bytes a message (text up to 64 bytes, binary above), @COUNT@ timed round trips after 200
// untimed ones; prints "ELAPSED <ms> CPU <ms>", the CPU time being that of every thread of the
// process over the timed round trips.
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";
import * as ws from "@MODULE@";

// CPU time of the process's threads so far, in ms (each thread's schedstat: nanoseconds on a core).
function cpuMs() {
  let ns = 0;
  for (const task of os.readdir("/proc/self/task")[0]) {
    if (task[0] === ".") continue;
    // Read as a stream: the file's size is 0 to stat.
    const f = std.open("/proc/self/task/" + task + "/schedstat", "r");
    if (!f) continue;
    ns += Number(f.readAsString().split(" ")[0]);
    f.close();
  }
  return ns / 1e6;
}

globalThis.main = function () {
  const app = k.GetApp();
  const size = @SIZE@, count = @COUNT@, warm = 200;
  const server = new ws.WsServer();
  server.onConnected = () => true;
  server.onText = (c, t) => c.sendText(t);
  server.onBinary = (c, b) => c.sendBinary(b);
  const client = new ws.WebSocket("ws://127.0.0.1:" + server.start("", 0) + "/");
  const payload = size <= 64 ? "x".repeat(size) : new ArrayBuffer(size);
  const send = typeof payload === "string" ? () => client.sendText(payload) : () => client.sendBinary(payload);
  let left = warm + count;
  let t0 = 0, cpu0 = 0;
  client.onConnected = send;
  client.onText = client.onBinary = () => {
    left--;
    if (left === count) {
      cpu0 = cpuMs();
      t0 = Date.now();
    }
    if (left > 0) return send();
    const elapsed = Date.now() - t0;
    print("ELAPSED " + elapsed + " CPU " + (cpuMs() - cpu0));
    app.Quit(0);
  };
  client.onError = (e) => { print("ERROR " + e); app.Quit(1); };
  return app.Run(0);
};
