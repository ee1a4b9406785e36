// The WebSocket module's server and client in one process: a text and a binary message echoed,
// then the client closes and both go.
import * as k from "kuvo4";
import * as std from "std";
import * as ws from "@BIN@/libsockjet.so";

globalThis.main = function () {
  const app = k.GetApp();
  const got = [];
  let server = new ws.WsServer();
  server.onConnected = (conn, peer, target) => target === "/echo";
  server.onText = (conn, text) => conn.sendText(text);
  server.onBinary = (conn, data) => conn.sendBinary(data);
  const port = server.start("", 0);
  let client = new ws.WebSocket("ws://127.0.0.1:" + port + "/echo");
  client.onConnected = () => {
    client.sendText("hello");
    client.sendBinary(new Uint8Array([1, 2, 3]));
  };
  client.onText = (text) => got.push(text);
  client.onBinary = (data) => {
    got.push(new Uint8Array(data).join(","));
    app.Quit(0);
  };
  client.onError = (e) => {
    got.push("error " + e);
    app.Quit(0);
  };
  app.Run(0);
  client = null;
  server.quit();
  server = null;
  std.gc();
  std.out.puts("memcheck: " + got.join(" ") + "\n");
  return 0;
};
