// What goes wrong, and how the script hears of it: URLs the client refuses and the addresses it
// cannot reach (through onError), wrong arguments (TypeError), TLS verification, and a missing
// websocket component.
#include <gtest/gtest.h>

#include "sockjet_support.h"
#include "ws_support.h"

using e2e::Install;
using e2e::RunResult;
using wsjs::ExpectResultsStartWith;
using wsjs::Results;
using wsjs::RunScript;

namespace {

// Each URL in turn: the first report of its client, and the component's "connecting" log line.
TEST(Errors, UrlsAndAddresses) {
  // Each URL gets a fresh client and the loop awaits that client's first report before going on,
  // so the results follow the order of urls.
  Install inst;
  // shown() replaces the IPv6 port and the out-of-range port before the plain port, so the plain
  // port's digits inside those numbers are not rewritten first. 65536 + port is above 65535 for
  // any port, e.g. port 40000 gives 105536, which the client refuses as a URL error. The REFUSED
  // placeholder is filled with wsjs::UnusedPort(), so that connect is refused.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
server.onConnected = (conn, peer, target) => { R("  target", target); return true; };
const port = server.start("", 0);
const v6 = hold(new ws.WsServer());
v6.onConnected = () => true;
const port6 = v6.start("::1", 0);
const urls = [
  "ws://127.0.0.1:" + port,
  "ws://localhost:" + port + "/a/b?c=d",
  "ws://[::1]:" + port6 + "/six",
  "ws://127.0.0.1:@REFUSED@/",
  "ws://host.invalid:" + port + "/",
  "ws://127.0.0.1:" + (65536 + port) + "/",
  "ws://127.0.0.1:0/",
  "ws://127.0.0.1:/",
  "ws://127.0.0.1:abc/x",
  "ws://[::1/",
  "WS://127.0.0.1:" + port + "/",
  "http://127.0.0.1:" + port + "/",
  "",
];
(async () => {
  for (const url of urls) {
    const outcome = inbox();
    const c = hold(new ws.WebSocket(url));  // else only its own callbacks reach it
    c.onConnected = () => outcome.push("connected");
    c.onError = (e) => outcome.push("error " + e);
    const shown = (t) => t.split(String(port6)).join("P6").split(String(65536 + port)).join("P+65536")
                          .split(String(port)).join("P").split("@REFUSED@").join("Q");
    R(shown(url) + " -> " + shown(await outcome.next()));
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          "", {{"REFUSED", std::to_string(wsjs::UnusedPort())}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // The server's "  target" line comes before the client's "connected" line for the same URL. The
  // IPv6 server logs nothing, so "/six" has no target line. The resolve entry stops at its colon
  // and leaves out the resolver's own text.
  ExpectResultsStartWith(r, {
      "  target /",
      "ws://127.0.0.1:P -> connected",
      "  target /a/b?c=d",
      "ws://localhost:P/a/b?c=d -> connected",
      "ws://[::1]:P6/six -> connected",
      "ws://127.0.0.1:Q/ -> error connect: Connection refused",
      "ws://host.invalid:P/ -> error resolve: ",
      "ws://127.0.0.1:P+65536/ -> error url: port P+65536 is not within 1..65535",
      "ws://127.0.0.1:0/ -> error url: port 0 is not within 1..65535",
      "ws://127.0.0.1:/ -> error url: invalid port \"\"",
      "ws://127.0.0.1:abc/x -> error url: invalid port \"abc\"",
      "ws://[::1/ -> error url: malformed IPv6 host",
      "WS://127.0.0.1:P/ -> error url: not a ws:// or wss:// URL",
      "http://127.0.0.1:P/ -> error url: not a ws:// or wss:// URL",
      " -> error url: not a ws:// or wss:// URL",
  });
}

// Texts that go into the upgrade request: a subprotocol list, a path or a host above 32 KiB is
// refused before any connection; a smaller one that a server finds too large fails the handshake.
// Neither ends the process.
TEST(Errors, RequestTextsTooLarge) {
  Install inst;
  // Two-element cases leave protocols undefined, so the one-argument constructor is used. The path
  // case appends 65534 bytes to a URL ending in "/", giving a 65535-byte path. 32000 bytes stays
  // under the 32768-byte limit, so the request is sent and the server fails the handshake.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
server.onConnected = () => true;
const port = server.start("", 0);
const url = "ws://127.0.0.1:" + port + "/";
const cases = [
  ["protocols of 65535 bytes", url, "x".repeat(65535)],
  ["protocols of 32000 bytes", url, "x".repeat(32000)],
  ["path of 65535 bytes", url + "p".repeat(65534)],
  ["host of 65535 bytes", "ws://" + "h".repeat(65535) + ":" + port + "/"],
];
(async () => {
  for (const [name, target, protocols] of cases) {
    const outcome = inbox();
    const c = hold(protocols === undefined ? new ws.WebSocket(target) : new ws.WebSocket(target, protocols));
    c.onConnected = () => outcome.push("connected");
    c.onError = (e) => outcome.push("error " + e);
    R(name, "->", await outcome.next());
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // Each over-limit text is named in its own error. The 32000-byte case fails only at the
  // handshake, and the results pin no detail after that colon.
  ExpectResultsStartWith(r, {
      "protocols of 65535 bytes -> error invalid subprotocol list: longer than 32768 bytes",
      "protocols of 32000 bytes -> error handshake: ",
      "path of 65535 bytes -> error invalid path: longer than 32768 bytes",
      "host of 65535 bytes -> error invalid host: longer than 32768 bytes",
  });
}

// Wrong or missing argument types throw TypeError from the constructor and from sendText and
// sendBinary. start() instead returns -1 for no arguments, a port above 65535, an unusable
// address, TLS without files, and a second start. A call with a `this` of the wrong class throws
// "no this pointer exist".
TEST(Errors, WrongArgumentsThrow) {
  Install inst;
  // onConnected is assigned after the synchronous attempts, and its three lines come last in the
  // results. It calls finish(0) and returns false, so the connection is refused. A server
  // connection's sendBinary accepts only an ArrayBuffer; the client's also takes typed arrays.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
const port = server.start("", 0);
const c = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/"));
const attempt = (name, f) => {
  try { R(name, "returned", String(f())); } catch (e) { R(name, e === undefined ? "undefined" : e.name + ": " + e.message); }
};
attempt("no url", () => new ws.WebSocket());
attempt("url not a text", () => new ws.WebSocket(42));
attempt("sendText()", () => c.sendText());
attempt("sendText(42)", () => c.sendText(42));
attempt("sendBinary()", () => c.sendBinary());
attempt("sendBinary('x')", () => c.sendBinary("x"));
attempt("sendBinary before open", () => c.sendBinary(new ArrayBuffer(1)));
attempt("wrong this", () => ws.WebSocket.prototype.sendText.call({}, "x"));
attempt("server on client", () => ws.WsServer.prototype.start.call(c, "", 0));
attempt("start()", () => server.start());
attempt("start(port above 65535)", () => new ws.WsServer().start("", 70000));
attempt("start(bad address)", () => new ws.WsServer().start("no address", 0));
attempt("start(tls without files)", () => new ws.WsServer().start("", 0, true));
attempt("start twice", () => server.start("", 0));
server.onConnected = (conn) => {
  attempt("conn.sendText()", () => conn.sendText());
  attempt("conn.sendBinary(view)", () => conn.sendBinary(new Uint8Array(4)));
  attempt("conn.close(5)", () => conn.close(5));
  finish(0);
  return false;
};
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // Results is compared as a whole list, so any extra or missing line fails the test.
  EXPECT_EQ(Results(r), (std::vector<std::string>{
                            "no url TypeError: argument 1 must be a ws:// or wss:// URL",
                            "url not a text TypeError: argument 1 must be a ws:// or wss:// URL",
                            "sendText() TypeError: argument 1 must be a text",
                            "sendText(42) TypeError: argument 1 must be a text",
                            "sendBinary() TypeError: argument 1 must be an ArrayBuffer or a typed array",
                            "sendBinary('x') TypeError: argument 1 must be an ArrayBuffer or a typed array",
                            "sendBinary before open returned -1",
                            "wrong this TypeError: no this pointer exist",
                            "server on client TypeError: no this pointer exist",
                            "start() returned -1",
                            "start(port above 65535) returned -1",
                            "start(bad address) returned -1",
                            "start(tls without files) returned -1",
                            "start twice returned -1",
                            "conn.sendText() TypeError: argument 1 must be a text",
                            "conn.sendBinary(view) TypeError: argument 1 must be an ArrayBuffer",
                            "conn.close(5) returned undefined",
                        }));
}

TEST(Errors, TlsVerifiesUnlessTheScriptTurnsItOff) {
  Install inst;
  // The script reads cert.pem and key.pem through the @WORK@ substitution, so the test stops at
  // once if they cannot be written.
  ASSERT_TRUE(wstest::WriteSelfSignedCert(inst.work()));
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
server.onConnected = () => true;
server.onText = (c, t) => c.sendText(t);
const port = server.start("127.0.0.1", 0, true, "@WORK@/cert.pem", "@WORK@/key.pem");
const url = "wss://127.0.0.1:" + port + "/";
const cases = [
  ["default", []],
  ["any certificate, five arguments", ["", "", true, false]],
  ["any certificate", ["", "", true, false, false]],
  ["trusted file", ["", "@WORK@/cert.pem"]],
  ["trusted file, other host", ["", "@WORK@/cert.pem"], "wss://localhost:" + port + "/"],
  ["trusted file, host not checked", ["", "@WORK@/cert.pem", false, true, false], "wss://localhost:" + port + "/"],
  ["any certificate as 1", ["", "", 1, 0, 0]],
];
(async () => {
  for (const [name, args, other] of cases) {
    const outcome = inbox();
    const c = hold(new ws.WebSocket(other || url, ...args));
    c.onConnected = () => c.sendText("secret");
    c.onText = (t) => outcome.push("echo " + t);
    c.onError = (e) => outcome.push("error " + e);
    R(name, "->", await outcome.next());
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          "", {{"WORK", inst.work()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // In every refused case the client reports the TLS handshake error and never receives the echo.
  const std::string refused = "error TLS handshake: certificate verify failed";
  ExpectResultsStartWith(r, {
      "default -> " + refused,
      "any certificate, five arguments -> " + refused,
      "any certificate -> echo secret",
      "trusted file -> echo secret",
      "trusted file, other host -> " + refused,
      "trusted file, host not checked -> echo secret",
      "any certificate as 1 -> " + refused,
  });
}

// Install gets "ws.so", and the results show the component "ws" as unavailable.
TEST(Errors, MissingComponent) {
  Install inst({"ws.so"});
  // The sends and start return -1 at once. The load errors still reach onError and onConnError,
  // which are assigned only afterwards. The two reports are sorted because their order is not
  // fixed. The server's report carries connection 0.
  RunResult r = RunScript(inst, R"JS(
const c = hold(new ws.WebSocket("ws://127.0.0.1:1/"));
const s = hold(new ws.WsServer());
R("client send", c.sendText("x"), c.sendBinary(new ArrayBuffer(1)));
R("server start", s.start("", 0));
s.quit();
const reports = inbox();
c.onError = (e) => reports.push("client error " + e);
s.onConnError = (conn, e) => reports.push("server error " + conn + " " + e);
(async () => {
  const got = [await reports.next(), await reports.next()].sort();
  for (const g of got) R(g);
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{
                            "client send -1 -1",
                            "server start -1",
                            "client error load: the websocket component \"ws\" is not available",
                            "server error 0 load: the websocket component \"ws\" is not available",
                        }));
  // "load so failed" is counted twice, one line each for the client and the server.
  EXPECT_EQ(r.Count("load so failed, err="), 2) << r.out;
}

}  // namespace
