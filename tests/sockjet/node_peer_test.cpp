// The WebSocket module against a real, independent implementation: Node.js with its `ws` package
// (tests/sockjet/node_peer.js). Our client against a Node server, and a Node client against our
// server: echoes of the sizes around the frame-length boundaries and up to 4 MiB, fragmented
// messages with a ping between the fragments, close codes, a refused upgrade, and frames a server
// must refuse while another connection goes on. Skipped where node or the package is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sockjet_support.h"
#include "ws_support.h"

using e2e::Install;
using e2e::RunResult;
using wsjs::Results;
using wsjs::RunScript;

namespace {

// Why the Node peer cannot run here, or "".
std::string NodeMissing() {
  struct stat st;
  if (std::string(NODE).empty()) return "node is not installed";
  if (stat(WS_NODE_PACKAGE "/package.json", &st) != 0)
    return "the ws package is not in the build's cache (npm could not fetch it when CMake ran)";
  return "";
}

wstest::Peer::Command NodePeer(const std::vector<std::string>& args) {
  wstest::Peer::Command command{{NODE, NODE_PEER_SCRIPT, WS_NODE_PACKAGE}};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  return command;
}

TEST(NodePeer, ClientAgainstNodeServer) {
  std::string missing = NodeMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  wstest::Peer peer(NodePeer({"server"}));
  int port = peer.ReadPort();
  ASSERT_GT(port, 0);
  Install inst;
  RunResult r = RunScript(inst, R"JS(
function open(target) {
  const events = inbox();
  const c = hold(new ws.WebSocket("ws://127.0.0.1:@PORT@" + target));
  c.onConnected = () => events.push(["connected"]);
  c.onText = (t) => events.push(["text", t]);
  c.onBinary = (b) => events.push(["binary", new Uint8Array(b)]);
  c.onError = (e) => events.push(["error", e]);
  c.onClose = () => events.push(["closed"]);
  return { c, next: () => events.next() };
}
const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
(async () => {
  const echo = open("/echo");
  R(...(await echo.next()));
  for (const size of [0, 125, 126, 65535, 65536, 4 * 1024 * 1024]) {
    const text = "abcdefghijklmnopqrstuvwxyz".repeat(Math.ceil(size / 26)).slice(0, size);
    R("text", size, echo.c.sendText(text));
    const [kind, got] = await echo.next();
    R(kind, got === text ? "same" : "different");
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = (i * 7) & 255;
    R("binary", size, echo.c.sendBinary(bytes));
    const [kind2, got2] = await echo.next();
    R(kind2, kind2 === "binary" && same(got2, bytes) ? "same" : "different");
  }
  const fragments = open("/fragments");
  R(...(await fragments.next()));
  R(...(await fragments.next()));
  const [kind, bytes] = await fragments.next();
  R(kind, bytes.join(","));
  for (const code of [1000, 1001, 4000]) {
    const c = open("/close/" + code);
    R(code, ...(await c.next()), ...(await c.next()));
  }
  R(...(await open("/forbidden").next()));
  finish(0);
})().catch(fail);
return app.Run(0);
)JS",
                          "", {{"PORT", std::to_string(port)}});
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  wsjs::ExpectClean(r);
  std::vector<std::string> want = {"connected"};
  for (const char* size : {"0", "125", "126", "65535", "65536", "4194304"}) {
    want.push_back(std::string("text ") + size + " " + size);
    want.push_back("text same");
    want.push_back(std::string("binary ") + size + " " + size);
    want.push_back("binary same");
  }
  for (const char* line : {"connected", "text hello w\xC3\xB6rld", "binary 0,1,2,3", "1000 connected closed",
                           "1001 connected closed", "4000 connected closed",
                           "error handshake: refused by the server with HTTP 403 Forbidden"})
    want.push_back(line);
  EXPECT_EQ(Results(r), want) << r.err.substr(0, 4000);
  // The codes the server closed with, as the component logs them.
  for (const char* code : {"1000", "1001", "4000"})
    EXPECT_EQ(wsjs::ErrLines(r, std::string("closed, code ") + code + ", reason of 3 bytes").size(), 1u) << code;
  // The ping between the fragments was answered; the echo connection went with the script (1001).
  EXPECT_EQ(peer.Until("PONG"), "PONG between");
  EXPECT_EQ(peer.Until("CLOSED /echo"), "CLOSED /echo 1001");
}

TEST(NodePeer, NodeClientAgainstServer) {
  std::string missing = NodeMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  Install inst;
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
server.onConnected = (conn, peer, target) => target !== "/forbidden";
server.onText = (c, t) => (t === "close" ? c.close("done") : c.sendText(t));
server.onBinary = (c, b) => c.sendBinary(b);
server.onConnError = (c, e) => R("error", e.replace(/.*closed with /, "closed with "));
const port = server.start("", 0);
const file = "@WORK@/node.txt";
const fd = os.open(file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644);
const pid = os.exec(["@NODE@", "@SCRIPT@", "@PACKAGE@", "client", String(port)], { block: false, stdout: fd });
os.close(fd);
const poll = () => {
  const [done] = os.waitpid(pid, os.WNOHANG);
  if (done !== pid) return os.setTimeout(poll, 20);
  for (const line of std.loadFile(file).trim().split("\n")) R("node:", line);
  finish(0);
};
poll();
return app.Run(0);
)JS",
                          "",
                          {{"WORK", inst.work()}, {"NODE", NODE}, {"SCRIPT", NODE_PEER_SCRIPT},
                           {"PACKAGE", WS_NODE_PACKAGE}});
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  wsjs::ExpectClean(r);
  // The server's own reports of the refused frames come before the Node client's account.
  std::vector<std::string> want = {"error closed with 1002", "error closed with 1002", "error closed with 1007",
                                   "node: echo open"};
  for (const char* size : {"0", "125", "126", "65535", "65536", "4194304"}) {
    want.push_back(std::string("node: ECHO text ") + size + " text same");
    want.push_back(std::string("node: ECHO binary ") + size + " binary same");
  }
  for (const char* line : {"node: FRAGMENTED text hello w\xC3\xB6rld", "node: PONG between",
                           "node: CLOSE 1000 answered close 1000", "node: CLOSE 1001 answered close 1001",
                           "node: CLOSE 4000 answered close 4000", "node: SERVER CLOSE close 1000",
                           "node: UPGRADE refused 403", "node: INVALID unmasked answered with 1002", "node: OTHER text still there",
                           "node: INVALID reserved opcode answered with 1002", "node: OTHER text still there",
                           "node: INVALID bad UTF-8 answered with 1007", "node: OTHER text still there", "node: DONE"})
    want.push_back(line);
  EXPECT_EQ(Results(r), want) << r.err.substr(0, 4000);
  // The codes the client closed with, as the component logs them.
  for (const char* code : {"1000", "1001", "4000"})
    EXPECT_EQ(wsjs::ErrLines(r, std::string("closed, code ") + code + ", reason of 3 bytes").size(), 1u) << code;
}

}  // namespace
