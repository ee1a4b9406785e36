// The WebSocket module against the independent peer of the component's tests (tests/ws/ws_peer.py,
// raw sockets, Python's standard library): the client against the peer as a server, the server
// against the peer as a client, and malformed frames from the peer closed with the right code.
#include <gtest/gtest.h>
#include <unistd.h>

#include "sockjet_support.h"
#include "ws_support.h"

using e2e::Install;
using e2e::RunResult;
using wsjs::Results;
using wsjs::RunScript;

namespace {

// Ends every line with "\n", the last included, so {"A", "B"} gives "A\nB\n" and an empty list
// gives an empty string; the whole transcript is then checked in one comparison.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(PythonPeer, ClientAgainstPeerServer) {
  Install inst;
  wstest::Peer peer({"server", "echo"});
  int port = peer.ReadPort();
  // No port means the peer did not start; ASSERT stops the test before a script would try port 0
  // or below.
  ASSERT_GT(port, 0);
  // The peer is started first and its listening port replaces @PORT@. The client offers the
  // subprotocol "chat.v1", which the peer reports as PROTOCOL. Unlike most clients here, c is not
  // passed to hold, so c = null and std.gc() are what end it; the peer's transcript then closes
  // with EOF after the CLOSE line.
  RunResult r = RunScript(inst, R"JS(
let c = new ws.WebSocket("ws://127.0.0.1:@PORT@/chat?room=1", "chat.v1");
const got = inbox();
c.onConnected = () => { c.sendText("hello"); c.sendBinary(new Uint8Array([1, 2, 3])); };
c.onText = (t) => got.push("text " + t);
c.onBinary = (b) => got.push("binary " + new Uint8Array(b).join(","));
c.onError = (e) => fail(e);
(async () => {
  R(await got.next());
  R(await got.next());
  c = null;  // its last reference: the connection closes with 1001
  std.gc();
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          "", {{"PORT", std::to_string(port)}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{"text hello", "binary 1,2,3"}));
  EXPECT_EQ(Joined(peer.Rest()), "PROTOCOL chat.v1\nTEXT hello\nBINARY 010203\nCLOSE 1001\nEOF\n");
}

TEST(PythonPeer, ClientClosesMalformedServerFrames) {
  struct Case {
    const char* scenario;
    int code;
  } cases[] = {{"rsv", 1002}, {"bigcontrol", 1002}, {"masked", 1002}, {"badutf8", 1007}, {"toobig", 1009}};
  Install inst;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    wstest::Peer peer({"server", c.scenario});
    int port = peer.ReadPort();
    ASSERT_GT(port, 0);
    // One Install serves every case, with a fresh peer each time; @CODE@ turns the onError check
    // into, for example, e.endsWith("closed with 1007"), and onText and onBinary fail the script
    // if the frame got through as a message.
    RunResult r = RunScript(inst, R"JS(
const c = hold(new ws.WebSocket("ws://127.0.0.1:@PORT@/"));
c.onText = c.onBinary = () => fail("a malformed message was delivered");
c.onError = (e) => R("error", e.endsWith("closed with @CODE@"));
c.onClose = () => { R("closed"); finish(0); };
return app.Run(0);
)JS",
                            "", {{"PORT", std::to_string(port)}, {"CODE", std::to_string(c.code)}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    wsjs::ExpectClean(r);
    EXPECT_EQ(Results(r), (std::vector<std::string>{"error true", "closed"})) << r.err;
    // The peer's CLOSE line must carry the same code the client reported.
    EXPECT_EQ(peer.Until("CLOSE"), "CLOSE " + std::to_string(c.code));
  }
}

// What a client makes of the server's answer to its upgrade request: it takes only a subprotocol
// it offered (RFC 6455, 4.1), and a refusal reaches onError with its HTTP status.
TEST(PythonPeer, ClientChecksTheUpgradeAnswer) {
  struct Case {
    std::vector<std::string> peer;  // the Python peer's arguments: scenario [subprotocol answered]
    const char* offered;
    const char* outcome;
  } cases[] = {
      {{"echo"}, "chat.v1", "connected"},
      {{"echo", "chat.v2"}, "chat.v1, chat.v2", "connected"},
      {{"echo", "not.offered"}, "chat.v1", "error handshake: the server chose a subprotocol that was not offered"},
      {{"echo", "chat.v1"}, "", "error handshake: the server chose a subprotocol that was not offered"},
      {{"403"}, "", "error handshake: refused by the server with HTTP 403 Forbidden"},
      {{"404"}, "chat.v1", "error handshake: refused by the server with HTTP 404 Not Found"},
  };
  // Traced: offering "chat.v1, chat.v2" and getting chat.v2 connects; offering nothing ("") while
  // the peer answers chat.v1 fails, since an answer counts only when it was offered. A refusing
  // peer's status appears in onError, and onClose fails the script because a client that never
  // connected must not report a close.
  Install inst;
  for (const Case& c : cases) {
    // c.peer.back() is the scenario, or the subprotocol the peer answers when one is given.
    SCOPED_TRACE(c.peer.back() + " / " + c.offered);
    std::vector<std::string> args = {"server"};
    // The peer's arguments become, for example, {"server", "echo", "chat.v2"}.
    args.insert(args.end(), c.peer.begin(), c.peer.end());
    wstest::Peer peer(args);
    int port = peer.ReadPort();
    ASSERT_GT(port, 0);
    RunResult r = RunScript(inst, R"JS(
const c = hold(new ws.WebSocket("ws://127.0.0.1:@PORT@/", "@OFFERED@"));
c.onConnected = () => { R("connected"); finish(0); };
c.onError = (e) => { R("error", e); finish(0); };
c.onClose = () => fail("closed without having connected");
return app.Run(0);
)JS",
                            "", {{"PORT", std::to_string(port)}, {"OFFERED", c.offered}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    wsjs::ExpectClean(r);
    EXPECT_EQ(Results(r), std::vector<std::string>{c.outcome}) << r.err;
  }
}

// The script runs the peer as a client for each scenario in turn, its output into a file each.
const char kPeerClients[] = R"JS(
function runPeer(scenario) {
  const file = "@WORK@/peer-" + scenario + ".txt";
  const fd = os.open(file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644);
  const pid = os.exec(["@PYTHON@", "@PEER@", "client", String(port), scenario], { block: false, stdout: fd });
  os.close(fd);
  return new Promise((resolve) => {
    const poll = () => {
      const [done] = os.waitpid(pid, os.WNOHANG);
      if (done === pid) resolve(std.loadFile(file));
      else os.setTimeout(poll, 20);
    };
    poll();
  });
}
const server = hold(new ws.WsServer());
const port = server.start("", 0);
)JS";

// WORK gives runPeer a directory for the peer's output files; PYTHON3 is the fallback when
// /usr/bin/python3 is not executable.
std::map<std::string, std::string> PeerVars(const Install& inst) {
  // The system's interpreter starts fastest (a version manager's shim may take seconds).
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : PYTHON3;
  return {{"WORK", inst.work()}, {"PYTHON", python}, {"PEER", WS_PEER_SCRIPT}};
}

TEST(PythonPeer, ServerAgainstPeerClient) {
  Install inst;
  // kPeerClients, passed as RunScript's third argument, supplies server, port and runPeer.
  // onConnected keeps the connection with AddRef, and greet retries every 10 ms until isValid() is
  // true before sending "hi". The echo peer returns it, onText answers with bytes 4,5, and
  // onBinary closes with "done" and calls Release to balance the AddRef; the peer sees CLOSE 1000
  // and then EOF.
  RunResult r = RunScript(inst, R"JS(
server.onConnected = (conn, peer, target) => {
  R("asked", /^127\.0\.0\.1:\d+$/.test(peer), target);
  conn.AddRef();  // kept past this call
  const greet = () => (conn.isValid() ? conn.sendText("hi") : os.setTimeout(greet, 10));
  os.setTimeout(greet, 0);
  server.onText = (c, t) => {
    R("text", t, c.getId() === conn.getId());
    c.sendBinary(new Uint8Array([4, 5]).buffer);
  };
  server.onBinary = (c, b) => {
    R("binary", new Uint8Array(b).join(","));
    conn.close("done");
    conn.Release();
  };
  return true;
};
// The peer may end before the server's disconnect report has run: the results wait for both.
const disconnected = new Promise((resolve) => {
  server.onDisconnect = () => {
    R("disconnect");
    resolve();
  };
});
(async () => {
  const out = await runPeer("echo");
  await disconnected;
  R("peer:", out.trim().split("\n").join(" | "));
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          kPeerClients, PeerVars(inst));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // The peer asks for /peer?x=1, which onConnected reports as the target.
  EXPECT_EQ(Results(r), (std::vector<std::string>{"asked true /peer?x=1", "text hi true", "binary 4,5", "disconnect",
                                                  "peer: STATUS HTTP/1.1 101 Switching Protocols | TEXT hi | "
                                                  "BINARY 0405 | CLOSE 1000 | EOF"}))
      << r.err;
}

TEST(PythonPeer, ServerClosesMalformedClientFrames) {
  Install inst;
  // Each scenario is paired with how many events it must produce: the frame scenarios give two, an
  // onConnError and then the disconnect; "garbage" gives one, with conn passed as 0; "http" gives
  // none. Exactly that many events are read after each scenario, and "left 0" shows none was
  // extra.
  RunResult r = RunScript(inst, R"JS(
const events = inbox();
server.onConnected = () => true;
server.onText = server.onBinary = () => events.push("a malformed message was delivered");
server.onConnError = (conn, e) => events.push("error " + (conn === 0 ? "without a connection" : conn.getId() > 0) + " " +
                                               e.replace(/.*closed with /, "closed with "));
server.onDisconnect = (conn) => events.push("disconnect " + conn.isValid());
(async () => {
  const scenarios = [["rsv", 2], ["bigcontrol", 2], ["unmasked", 2], ["badutf8", 2], ["toobig", 2], ["garbage", 1],
                     ["http", 0]];
  for (const [scenario, reports] of scenarios) {
    const peer = (await runPeer(scenario)).trim().split("\n").join(" | ");
    const got = [];
    for (let i = 0; i < reports; i++) got.push(await events.next());
    R(scenario, "|", peer, "|", got.join(" / "));
  }
  R("left", events.size);
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          kPeerClients, PeerVars(inst));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // up is the peer's first line after a successful upgrade, and gone joins the peer's EOF to the
  // server's onConnError report, so each line reads scenario | peer | events.
  const std::string up = "STATUS HTTP/1.1 101 Switching Protocols | ";
  const std::string gone = " | EOF | error true closed with ";
  EXPECT_EQ(Results(r), (std::vector<std::string>{
                            "rsv | " + up + "CLOSE 1002" + gone + "1002 / disconnect 0",
                            "bigcontrol | " + up + "CLOSE 1002" + gone + "1002 / disconnect 0",
                            "unmasked | " + up + "CLOSE 1002" + gone + "1002 / disconnect 0",
                            "badutf8 | " + up + "CLOSE 1007" + gone + "1007 / disconnect 0",
                            "toobig | " + up + "CLOSE 1009" + gone + "1009 / disconnect 0",
                            // Not a request at all: refused before any connection is offered.
                            "garbage | EOF | error without a connection upgrade request: bad method",
                            // A plain HTTP request: answered, and nothing to report.
                            "http | STATUS HTTP/1.1 400 Bad Request | ",
                            "left 0",
                        }))
      << r.err;
}

// A client may write its first frames in the same write as its upgrade request: they belong to
// the WebSocket stream and arrive as messages, unmasked and checked like any other.
TEST(PythonPeer, ServerTakesFramesSentWithTheUpgradeRequest) {
  Install inst;
  // The peer's two texts, "early" and "later", are echoed back; after the second the server closes
  // with reason "done", so the peer reports CLOSE 1000. runPeer resolves once the peer process has
  // exited, and only then are got and the peer's output written.
  RunResult r = RunScript(inst, R"JS(
const got = [];
server.onConnected = () => true;
server.onText = (c, t) => {
  got.push(t);
  c.sendText(t);
  if (got.length === 2) c.close("done");
};
runPeer("early").then((out) => {
  R("script:", got.join(" | "));
  R("peer:", out.trim().split("\n").join(" | "));
  finish(0);
}, fail);
return app.Run(0);
)JS",
                          kPeerClients, PeerVars(inst));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{"script: early | later",
                                                  "peer: STATUS HTTP/1.1 101 Switching Protocols | TEXT early | "
                                                  "TEXT later | CLOSE 1000 | EOF"}))
      << r.err;
}

}  // namespace
