// Lifetimes: the module in a worker's context (no framework loop), clients and servers alive at
// exit with connections open and messages in flight, objects held only by cycles, a server
// stopped or dropped while an accept waits for the script thread, and connections kept by script
// beyond their callbacks, with and without a reference of their own.
#include <gtest/gtest.h>

#include "sockjet_support.h"

using e2e::Install;
using e2e::RunResult;
using wsjs::Results;
using wsjs::RunScript;

namespace {

// The worker serves echo; the main thread's client talks to it. The worker's loop ends (its
// message handler removed) with the server listening and the connection open.
TEST(Lifetime, ServerInAWorker) {
  Install inst;
  e2e::WriteFile(inst.work() + "/worker.js", wsjs::Subst(R"JS(
import * as os from "os";
import * as std from "std";
import * as ws from "@MODULE@";
const parent = os.Worker.parent;
let client = "none";
try { new ws.WebSocket("ws://127.0.0.1:1/"); } catch (e) { client = e.name; }
const server = new ws.WsServer();
globalThis.server = server;
server.onConnected = function (conn, peer, target) { return this === server && target === "/worker"; };
server.onText = (conn, t) => conn.sendText("worker: " + t);
parent.onmessage = (e) => {
  if (e.data === "stop") parent.onmessage = null;  // the loop ends; the server is still there
};
parent.postMessage({ port: server.start("", 0), client });
)JS",
                                                         {{"MODULE", inst.dir() + "/libsockjet.so"}}));
  RunResult r = RunScript(inst, R"JS(
const w = new os.Worker("./worker.js");
w.onmessage = (e) => {
  R("worker client", e.data.client);
  const c = hold(new ws.WebSocket("ws://127.0.0.1:" + e.data.port + "/worker"));
  c.onConnected = () => c.sendText("hello");
  c.onText = (t) => {
    R(t);
    w.postMessage("stop");
    w.onmessage = null;
    os.setTimeout(() => finish(0), 200);
  };
  c.onError = fail;
};
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{"worker client InternalError", "worker: hello"}));
}

// Servers and clients left running when main returns, some only reachable through cycles, with
// messages still flowing both ways.
TEST(Lifetime, OpenConnectionsAtExit) {
  Install inst;
  RunResult r = RunScript(inst, R"JS(
const server = new ws.WsServer();
server.cbHandler = server;  // a cycle through the native object
server.onConnected = () => true;
server.onText = (c, t) => { c.sendText(t); c.sendText(t); };
const port = server.start("", 0);
let open = 0;
for (let i = 0; i < 4; i++) {
  const c = new ws.WebSocket("ws://127.0.0.1:" + port + "/" + i);
  c.cbHandler = { c };  // reachable only through its own callbacks
  c.onConnected = function () { this.c.sendText("x".repeat(1000)); if (++open === 4) os.setTimeout(() => finish(0), 50); };
  c.onText = function (t) { this.c.sendText(t); };
}
const kept = new ws.WsServer();
kept.start("", 0);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
}

// Server connections closing ("bye", behind a message) while their clients go too, as the
// application ends: the server's final release at exit ends every connection within the close
// grace. The script ends once half of the connections have begun to close, the others still
// talking. Repeated: the connections' closes cross their clients' in a different order each run.
TEST(Lifetime, ConnectionsClosingAtExit) {
  constexpr int kRuns = 12;
  Install inst;
  for (int run = 0; run < kRuns; run++) {
    // A run takes a second or two; only a hang reaches the limit.
    RunResult r = wsjs::RunScriptWithin(std::chrono::seconds(120), inst, R"JS(
const s = new ws.WsServer();
const closing = new Set();
s.onConnected = () => true;
s.onText = (conn, text) => conn.sendText("echo " + text);
s.onDataSent = (conn, n) => {
  conn.sendText("s".repeat(100));
  conn.close("bye");
  if (closing.has(conn.getId())) return;
  closing.add(conn.getId());
  if (closing.size === 10) { R("closing", closing.size); finish(0); }
};
const port = s.start("", 0);
const clients = [];
for (let i = 0; i < 20; i++) {
  const c = new ws.WebSocket("ws://127.0.0.1:" + port + "/p");
  c.onConnected = () => c.sendText("hello");
  c.onText = (t) => c.sendText("again");
  clients.push(c);
}
app.Run(0);
return 0;
)JS");
    ASSERT_EQ(r.exitCode, 0) << "run " << run << ": " << r.err;
    wsjs::ExpectClean(r);
    // The application ended with connections closing.
    EXPECT_EQ(Results(r), std::vector<std::string>{"closing 10"}) << r.err;
  }
}

// quit() and the final release of a server refuse an accept that waits for the script thread,
// which is busy meanwhile; neither waits for the other, and the callback is never asked.
TEST(Lifetime, StopWhileAnAcceptWaits) {
  Install inst;
  RunResult r = RunScript(inst, R"JS(
const busy = (ms) => { const end = Date.now() + ms; while (Date.now() < end) {} };
(async () => {
  for (const how of ["quit", "release"]) {
    let server = new ws.WsServer();
    server.onConnected = () => { R("asked"); return true; };
    const port = server.start("", 0);
    const outcome = inbox();
    const c = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/"));
    c.onConnected = () => outcome.push("connected");
    c.onError = (e) => outcome.push("error");
    busy(500);  // the client connects and its accept waits for this thread
    if (how === "quit") server.quit();
    else { server = null; std.gc(); }
    R(how, await outcome.next());
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{"quit error", "release error"}));
}

// A connection object is valid during its callback. Kept beyond it, it answers "no this pointer
// exist" unless the script holds a reference on the connection (AddRef): then every object of that
// connection works on, answers as an ended connection once the connection and its server are
// gone, and goes with the script's Release. A Release the script has no reference for changes
// nothing.
TEST(Lifetime, ConnectionKeptBeyondItsCallback) {
  Install inst;
  RunResult r = RunScript(inst, R"JS(
let server = new ws.WsServer();
let held = null, loose = null;
const byText = {};
const events = inbox();
const attempt = (f) => { try { return f(); } catch (e) { return String(e); } };
server.onConnected = (conn, peer, target) => {
  if (target === "/held") {
    held = conn;
    const before = conn.Release();
    events.push("counts " + (conn.AddRef() - before));
  } else {
    loose = conn;
  }
  return true;
};
server.onText = (conn, t) => {
  byText[t] = conn;
  events.push("text " + t);
};
server.onDisconnect = (conn) => events.push("disconnect " + conn.getId());
const port = server.start("", 0);
(async () => {
  let c1 = new ws.WebSocket("ws://127.0.0.1:" + port + "/held");
  c1.onConnected = () => c1.sendText("one");
  R(await events.next());
  R(await events.next());
  const c2 = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/loose"));
  c2.onConnected = () => c2.sendText("two");
  R(await events.next());
  R("loose", attempt(() => loose.isValid()), attempt(() => byText.two.sendText("x")));
  R("held", held.isValid(), held.getId(), held.sendText("back"), byText.one.getId());
  c1 = null;
  std.gc();
  R(await events.next());
  await sleep(100);
  R("ended", held.isValid(), held.sendText("x"), held.sendBinary(new ArrayBuffer(1)));
  held.close("gone");
  server = null;
  std.gc();
  await sleep(100);
  R("server gone", held.isValid(), held.getId());
  R("released", held.Release(), attempt(() => held.isValid()), attempt(() => byText.one.Release()));
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  const std::string dead = "TypeError: no this pointer exist";
  EXPECT_EQ(Results(r), (std::vector<std::string>{"counts 1", "text one", "text two", "loose " + dead + " " + dead,
                                                  "held 1 1 4 1", "disconnect 1", "ended 0 -1 -1", "server gone 0 1",
                                                  "released 0 " + dead + " " + dead}));
}

}  // namespace
