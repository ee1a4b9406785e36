// bench_ws's script side: a client and an echo server of the WebSocket module in one script.
// @SIZE@ bytes a message (text up to 64 bytes, binary above), @COUNT@ timed round trips after 200
// untimed ones; prints "ELAPSED <ms>".
import * as k from "kuvo4";
import * as ws from "@MODULE@";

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
  let t0 = 0;
  client.onConnected = send;
  client.onText = client.onBinary = () => {
    left--;
    if (left === count) t0 = Date.now();
    if (left > 0) return send();
    print("ELAPSED " + (Date.now() - t0));
    app.Quit(0);
  };
  client.onError = (e) => { print("ERROR " + e); app.Quit(1); };
  return app.Run(0);
};
