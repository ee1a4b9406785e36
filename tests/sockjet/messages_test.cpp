// Client and server of the WebSocket module in one script: messages both ways, the callbacks and
// their `this`, the accept rule, connection objects, closes both ways and what reaches the log.
#include <gtest/gtest.h>

#include "sockjet_support.h"

using e2e::Install;
using e2e::RunResult;
using wsjs::Results;
using wsjs::RunScript;

namespace {

// An echo server and a client connected to it (made in main: a client needs the thread's message
// loop); `opened` receives the client once it is open.
const char kEchoPair[] = R"JS(
const server = hold(new ws.WsServer());
server.onConnected = () => true;
server.onText = (c, t) => c.sendText(t);
server.onBinary = (c, b) => c.sendBinary(b);
const port = server.start("", 0);
const texts = inbox(), bins = inbox(), opened = inbox();
const client = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/"));
client.onConnected = () => opened.push(client);
client.onText = (t) => texts.push(t);
client.onBinary = (b) => bins.push(b);
client.onError = (e) => fail("client error " + e);
const bytes = (b) => [...new Uint8Array(b)].join(",");
)JS";

// Each R call adds one result line, its arguments joined by spaces, so "length 2 2 true" is the
// given length, sendText's return value and whether the echo matched. A length cuts the text: 2
// gives "he", 100 or -1 leave all five characters, and (1n << 32n) + 3n = 4294967299 keeps its low
// 32 bits, 3, giving "hel". The expected lines show sendText returning the count it queued:
// 1048576 for the 16-character string repeated 65536 times, and -1 for the refused -5 and for 1 on
// "é".
TEST(Messages, TextAndBinaryBothWays) {
  Install inst;
  // kEchoPair runs first, so this part sees server, client and the inboxes; the std::string makes
  // the + concatenate, since two char arrays cannot be added.
  RunResult r = RunScript(inst, kEchoPair + std::string(R"JS(
(async () => {
  await opened.next();
  for (const t of ["hello", "h\u00e9llo w\u00f6rld \u2713", "a\0b", ""]) {
    client.sendText(t);
    R("text", JSON.stringify(t), (await texts.next()) === t);
  }
  // A given length is cut to the text; a BigInt gives its low 32 bits.
  const lengths = [[2, "he"], [100, "hello"], [2n, "he"], [-1, "hello"], [(1n << 32n) + 3n, "hel"]];
  for (const [n, want] of lengths) {
    R("length", String(n), client.sendText("hello", n), (await texts.next()) === want);
  }
  R("refused lengths", client.sendText("hello", -5), client.sendText("\u00e9", 1));
  client.sendBinary(new Uint8Array([1, 2, 3]).buffer);
  let b = await bins.next();
  R("binary", b instanceof ArrayBuffer, b.byteLength, bytes(b));
  client.sendBinary(new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4));
  R("view", bytes(await bins.next()));
  client.sendBinary(new Uint16Array([0x0201]));
  R("wide view", bytes(await bins.next()));
  client.sendBinary(new ArrayBuffer(0));
  R("empty", (await bins.next()).byteLength);

  const big = "0123456789abcdef".repeat(65536);
  R("1 MiB text queued", client.sendText(big));
  R("1 MiB text back", (await texts.next()) === big);
  const bigBin = new Uint8Array(1 << 20).map((x, i) => (i * 7) & 255);
  client.sendBinary(bigBin.buffer);
  const back = new Uint8Array(await bins.next());
  R("1 MiB binary back", back.length, back.every((x, i) => x === ((i * 7) & 255)));

  for (let i = 0; i < 100; i++) client.sendText("m" + i);
  const order = [];
  for (let i = 0; i < 100; i++) order.push(await texts.next());
  R("100 in order", order.every((t, i) => t === "m" + i));
  finish(0);
})().catch(fail);
return app.Run(0);
)JS"));
  // finish(0) runs only after every await in the script has come back; r.err is printed with any
  // other exit code.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{
                            "text \"hello\" true",
                            "text \"h\u00e9llo w\u00f6rld \u2713\" true",
                            "text \"a\\u0000b\" true",
                            "text \"\" true",
                            "length 2 2 true",
                            "length 100 5 true",
                            "length 2 2 true",
                            "length -1 5 true",
                            "length 4294967299 3 true",
                            "refused lengths -1 -1",
                            "binary true 3 1,2,3",
                            "view 1,2,3",
                            "wide view 1,2",
                            "empty 0",
                            "1 MiB text queued 1048576",
                            "1 MiB text back true",
                            "1 MiB binary back 1048576 true",
                            "100 in order true",
                        }));
}

// Two servers and three clients in one script, all sending bursts at once: every connection's
// messages arrive complete and in order, whatever the others do meanwhile.
TEST(Messages, ManyConnectionsKeepTheirOrder) {
  Install inst;
  // Clients 0 and 2 go to server 0 and client 1 to server 1 (i % 2), and each server prefixes its
  // echo with its own index, so client 1 expects "1:c1m0" first. The sends go round-robin, c0m0,
  // c1m0, c2m0, c0m1 and so on, 600 in all, before any reply is read; got.size of 0 afterwards
  // shows no extra message came back.
  RunResult r = RunScript(inst, R"JS(
const servers = [0, 1].map((i) => {
  const s = hold(new ws.WsServer());
  s.onConnected = () => true;
  s.onText = (c, t) => c.sendText(i + ":" + t);
  return s;
});
const ports = servers.map((s) => s.start("", 0));
const count = 200;
const clients = [0, 1, 2].map((i) => {
  const got = inbox(), opened = inbox();
  const c = hold(new ws.WebSocket("ws://127.0.0.1:" + ports[i % 2] + "/"));
  c.onConnected = () => opened.push(true);
  c.onText = (t) => got.push(t);
  c.onError = (e) => fail("client error " + e);
  return { c, got, opened, server: i % 2 };
});
(async () => {
  for (const k of clients) await k.opened.next();
  for (let n = 0; n < count; n++) for (const [i, k] of clients.entries()) k.c.sendText("c" + i + "m" + n);
  for (const [i, k] of clients.entries()) {
    let ok = true;
    for (let n = 0; n < count; n++) ok = ok && (await k.got.next()) === k.server + ":c" + i + "m" + n;
    R("client", i, ok, k.got.size);
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  EXPECT_EQ(Results(r), (std::vector<std::string>{"client 0 true 0", "client 1 true 0", "client 2 true 0"}));
}

// Data-sent reports for nobody do not wake the script thread; a callback set later, even in the
// same turn right after a send, hears every send from then on, in order, with its byte count
// (and first those of earlier sends whose reports had not run yet).
TEST(Messages, DataSentCallbackSetLater) {
  Install inst;
  // The 300 sends go out with no onDataSent set. "ccc" is sent before the callback is set in the
  // same turn, yet its report of 3 still reaches it, followed by 4 for "dddd" and 5 for "eeeee".
  // The server's callback is set at the same moment, so reports for echoes of the unheard
  // u-messages may come first; their sizes run from 2 ("u0") to 4 ("u299"), which is why the lines
  // before the last three need only lie in 2..4.
  RunResult r = RunScript(inst, kEchoPair + std::string(R"JS(
const sent = inbox(), serverSent = inbox();
(async () => {
  await opened.next();
  // Heard by nobody, more of them than wait for a wake.
  for (let i = 0; i < 300; i++) client.sendText("u" + i);
  for (let i = 0; i < 300; i++) await texts.next();
  client.sendText("ccc");
  client.onDataSent = (n) => sent.push(n);
  server.onDataSent = (c, n) => serverSent.push(n);
  R("ccc", await texts.next());
  for (const t of ["dddd", "eeeee"]) {
    client.sendText(t);
    await texts.next();
  }
  R("client sent", await sent.next(), await sent.next(), await sent.next());
  const tail = [];
  while (tail[tail.length - 1] !== 5) tail.push(await serverSent.next());
  R("server sent", tail.slice(-3).join(" "), tail.slice(0, -3).every((n) => n >= 2 && n <= 4));
  client.onDataSent = null;
  client.sendText("ffffff");
  await texts.next();
  client.onDataSent = (n) => sent.push(n);
  client.sendText("ggggggg");
  await texts.next();
  R("set again", await sent.next(), sent.size);
  finish(0);
})().catch(fail);
return app.Run(0);
)JS"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  // In "set again 7 0", the 6-byte "ffffff" sent while onDataSent was null is not reported, and
  // nothing waits in sent after the 7 of "ggggggg", so that report was dropped rather than held
  // for the next callback.
  EXPECT_EQ(Results(r),
            (std::vector<std::string>{"ccc ccc", "client sent 3 4 5", "server sent 3 4 5 true", "set again 7 0"}));
}

// The accept rule: only the boolean true accepts; a callback that throws refuses and is written
// out once; no callback refuses.
TEST(Messages, OnlyTrueAccepts) {
  Install inst;
  // Eight answers are put in onConnected in turn, each met by a fresh client on a path named after
  // it; only the boolean true is accepted, while 1, a non-empty string, an object, a promise
  // resolving to true, a throw, null and 5 each end in that client's onError with the 403 refusal.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
const port = server.start(undefined, 0);
const answers = [["true", () => true], ["1", () => 1], ["text", () => "yes"], ["object", () => ({})],
                 ["promise", () => Promise.resolve(true)], ["throws", () => { throw new Error("accept threw"); }],
                 ["no callback", null], ["not a function", 5]];
// One inbox for all: each client reports once (its callbacks capture no variable of the loop).
const outcome = inbox();
(async () => {
  for (const [name, answer] of answers) {
    server.onConnected = answer;
    const c = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/" + encodeURIComponent(name)));
    c.onConnected = () => outcome.push("accepted");
    c.onError = (e) => outcome.push(e);
    R(name, await outcome.next());
  }
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  const std::string declined = "handshake: refused by the server with HTTP 403 Forbidden";
  EXPECT_EQ(Results(r), (std::vector<std::string>{"true accepted", "1 " + declined, "text " + declined,
                                                  "object " + declined, "promise " + declined, "throws " + declined,
                                                  "no callback " + declined, "not a function " + declined}));
  EXPECT_EQ(r.Count("accept threw"), 1) << r.err;
}

TEST(Messages, CallbacksTheirThisAndConnections) {
  Install inst;
  // When cbHandler is an object, it is `this` in every callback of its side. The connection
  // arrives here with id 1 and group id 0; setId(41) and setGroupId(7) stick, so onText sees 41
  // and 7, and isValid() shows as 1. onDataSent gets a JS object other than the one onText got,
  // yet with id 41, AddRef as a function and no OnFinalRelease. Setting the client's cbHandler to
  // 5 is what the last two client lines show.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
const handler = { name: "handler" };
const seen = inbox();
server.cbHandler = handler;
server.onConnected = function (conn, peer, target) {
  seen.push(["server connected", this === handler, conn instanceof Object, /^127\.0\.0\.1:\d+$/.test(peer), target,
             conn.getId(), conn.getGroupId()].join(" "));
  conn.setId(41);
  conn.setGroupId(7);
  return true;
};
let firstConn;
server.onText = function (conn, text) {
  firstConn = conn;
  seen.push(["server text", this === handler, text, conn.getId(), conn.getGroupId(), conn.isValid()].join(" "));
  conn.sendText(text.toUpperCase());
};
server.onDataSent = function (conn, n) {
  if (n === 3) seen.push(["server sent", n, conn !== firstConn, conn.getId(), typeof conn.AddRef, "OnFinalRelease" in conn].join(" "));
};
const port = server.start("127.0.0.1", 0);
const client = hold(new ws.WebSocket("ws://127.0.0.1:" + port + "/path?q=1"));
client.cbHandler = handler;
client.onConnected = function () { seen.push("client connected " + (this === handler)); client.sendText("abc"); };
client.onDataSent = function (n) { seen.push("client sent " + n + " " + (this === handler)); };
client.onText = function (t) {
  seen.push("client text " + t + " " + (this === handler));
  client.cbHandler = 5;  // not an object: the client itself is `this` again
  client.sendBinary(new ArrayBuffer(2));
};
client.onBinary = function (b) { seen.push("client binary " + b.byteLength + " " + (this === client)); finish(0); };
server.onBinary = (conn, b) => conn.sendBinary(b);
(async () => { for (;;) R(await seen.next()); })();
return app.Run(0);
)JS");
  // finish(0) in the client's onBinary ends the run, with the endless reading loop still waiting
  // on seen.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  std::vector<std::string> got = Results(r);
  std::vector<std::string> want = {
      "server connected true true true /path?q=1 1 0",
      "client connected true",
      "client sent 3 true",
      "server text true abc 41 7 1",
      "server sent 3 true 41 function false",
      "client text ABC true",
      "client sent 2 false",
      "client binary 2 true",
  };
  // The two sides report on threads of their own: compare each side's order.
  auto side = [](const std::vector<std::string>& lines, const std::string& prefix) {
    // Keeps the lines that start with prefix, in their order; compare(0, n, prefix) == 0 is a
    // starts-with test.
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  };
  EXPECT_EQ(side(got, "server"), side(want, "server")) << r.err;
  EXPECT_EQ(side(got, "client"), side(want, "client")) << r.err;
  // A received payload reaches the log by its size only, never its bytes.
  EXPECT_EQ(wsjs::ErrLines(r, "_onDataRecv"),
            (std::vector<std::string>{"kuvo4[2] _onDataRecv,buf=3 bytes", "kuvo4[2] _onDataRecv,buf=2 bytes"}));
}

TEST(Messages, ClosesBothWays) {
  Install inst;
  // Client a asks the server to close it, and the server closes with reason "bye", three bytes,
  // matching the logged "code 1000, reason of 3 bytes". Client b is not passed to hold, so setting
  // it to null and running std.gc() lets it be collected; that closes it, and the server's
  // disconnect is the third result. The connection given to onDisconnect reports isValid() as 0.
  RunResult r = RunScript(inst, R"JS(
const server = hold(new ws.WsServer());
const events = inbox();
server.onConnected = () => true;
server.onText = (conn, t) => { if (t === "close me") conn.close("bye"); };
server.onDisconnect = (conn) => events.push("server disconnect " + conn.isValid());
const port = server.start("", 0);
(async () => {
  const a = new ws.WebSocket("ws://127.0.0.1:" + port + "/a");
  a.onConnected = () => a.sendText("close me");
  a.onClose = () => events.push("client closed");
  R((await events.next()), (await events.next()));
  // A client that its script lets go closes its connection.
  let b = new ws.WebSocket("ws://127.0.0.1:" + port + "/b");
  b.onConnected = () => events.push("b open");
  R(await events.next());
  b = null;
  std.gc();
  R(await events.next());
  finish(0);
})().catch(fail);
return app.Run(0);
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  wsjs::ExpectClean(r);
  std::vector<std::string> got = Results(r);
  // ASSERT, not EXPECT: with fewer than three lines the indexing below would go past the end.
  ASSERT_EQ(got.size(), 3u) << r.err;
  // The two reports of the first close come from two sides: either order.
  EXPECT_TRUE(got[0] == "client closed server disconnect 0" || got[0] == "server disconnect 0 client closed") << got[0];
  EXPECT_EQ(got[1], "b open");
  EXPECT_EQ(got[2], "server disconnect 0");
  // The component logs the code each side received.
  EXPECT_EQ(wsjs::ErrLines(r, "closed, code 1000, reason of 3 bytes").size(), 1u) << r.err;
  // EXPECT_GE leaves room for the 1001 close to be logged more than once.
  EXPECT_GE(wsjs::ErrLines(r, "closed, code 1001").size(), 1u) << r.err;
}

}  // namespace
