// Every way a connection can be closing when its server or client goes, plain and over TLS: the
// final Release returns (the close grace bounds it), and the peer sees the close or the cut. A
// close without a release is bounded too, by the handshake time-out.
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;

namespace {

// What the component's side does once the connection is open.
enum class Before { kNothing, kOwnerClose, kBigSend, kBigSendThenClose };
// When the peer gets SIGUSR1: a stalled peer starts reading then, one that holds its connection
// leaves.
enum class PeerReads { kAlready, kOnceStopping, kAfterRelease };

struct Row {
  const char* name;
  const char* scenario;  // the Python peer's
  Before before;
  const char* reached;  // the peer's line that shows the state is reached
  PeerReads reads;
  std::vector<std::string> peerSees;  // in order, among the peer's lines up to its last, "EOF"
};

// A message the socket buffers of both sides cannot hold: its write is under way until the peer reads.
const std::string& Big() {
  static const std::string big(16 * 1024 * 1024, 'b');
  return big;
}

bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) at++;
  return at == expected.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + " | ";
  return text;
}

// Runs one row over an open connection: its state is reached, `object` (the client or the server)
// released, and what the peer saw checked. `stopping`: the log line of the connection's stop.
void RunRow(const Row& row, Peer& peer, KUVO::IConnection* conn, IObjRef* object, const std::string& stopping) {
  std::string what = stopping + ", " + row.name;
  switch (row.before) {
    case Before::kNothing:
      break;
    case Before::kOwnerClose:
      static_cast<KUVO::ISvrConnection*>(conn)->close("bye");
      break;
    case Before::kBigSend:
    case Before::kBigSendThenClose:
      ASSERT_EQ(conn->sendBinary(Big().data(), int(Big().size())), int(Big().size())) << what;
      if (row.before == Before::kBigSendThenClose) static_cast<KUVO::ISvrConnection*>(conn)->close("bye");
      break;
  }
  if (row.reached) ASSERT_EQ(peer.Until(row.reached), row.reached) << what;
  ClearLog();
  ExpectReleaseReturns(
      object,
      [&] {
        if (row.reads != PeerReads::kOnceStopping) return;
        // The stop's close waits for the write; the peer's frame waits for its answer.
        ASSERT_TRUE(WaitLog(stopping)) << what;
        peer.Signal(SIGUSR1);
      },
      what);
  if (row.reads == PeerReads::kAfterRelease) peer.Signal(SIGUSR1);
  std::vector<std::string> lines = peer.Rest();
  ASSERT_FALSE(lines.empty()) << what;
  EXPECT_EQ(lines.back(), "EOF") << what << ": " << Joined(lines);
  EXPECT_TRUE(InOrder(lines, row.peerSees)) << what << ": " << Joined(lines);
}

TEST(Stopping, ServerReleasedInEveryClosingState) {
  const Row rows[] = {
      {"read pending, answered in the grace", "echo", Before::kNothing, nullptr, PeerReads::kAlready, {"CLOSE 1001"}},
      {"read pending, never answered", "silent", Before::kNothing, nullptr, PeerReads::kAlready, {"FRAME 8"}},
      {"close sent, never answered", "silent", Before::kOwnerClose, "FRAME 8", PeerReads::kAlready, {}},
      {"close received, the connection held", "closehold", Before::kNothing, "FRAME 8", PeerReads::kAfterRelease, {}},
      {"write pending", "stall", Before::kBigSend, "READY", PeerReads::kAfterRelease, {}},
      // Once the write is through, the stop's close and the answer to the bad frame each hold what
      // the other waits for.
      {"write pending, a bad frame to answer", "stallbad", Before::kBigSend, "READY", PeerReads::kOnceStopping, {}},
  };
  TempDir dir;
  ASSERT_TRUE(WriteSelfSignedCert(dir.path));
  const std::string cert = dir.path + "/cert.pem", key = dir.path + "/key.pem";
  for (bool tls : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(tls ? "TLS" : "plain");
      SAutoRefPtr<ServerListener> events(new ServerListener(), false);
      KUVO::IWebsocketServer* server = NewServer(events);
      int port = tls ? server->start(0, nullptr, KUVO::StartParams{30, 90, 3},
                                     KUVO::ServerSslOptions{1, cert.c_str(), key.c_str()})
                     : StartPlain(server);
      ASSERT_GT(port, 0);
      std::vector<std::string> args = {"client", std::to_string(port), row.scenario};
      if (tls) args.push_back("tls=" + dir.path);
      Peer peer(args);
      ASSERT_EQ(peer.Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols") << row.name;
      ASSERT_TRUE(events->WaitFor(Ev::kConnected)) << row.name;
      KUVO::ISvrConnection* conn = events->Conn(1);
      ASSERT_TRUE(conn) << row.name;
      // Accepted, the connection opens once its answer is written.
      ASSERT_TRUE(WaitUntil([&] { return conn->isValid() == 1; })) << row.name;
      RunRow(row, peer, conn, server, "connection 1: stopping");
      events->MarkReleased();
      EXPECT_EQ(events->lateCalls(), 0) << row.name;
      EXPECT_EQ(conn->isValid(), 0) << row.name;
    }
  }
}

TEST(Stopping, ClientReleasedInEveryClosingState) {
  // A client has no close of its own: its close is the release's.
  const Row rows[] = {
      {"read pending, answered in the grace", "echo", Before::kNothing, nullptr, PeerReads::kAlready, {"CLOSE 1001"}},
      {"read pending, never answered", "silent", Before::kNothing, nullptr, PeerReads::kAlready, {"FRAME 8"}},
      {"close received, the connection held", "closehold", Before::kNothing, "FRAME 8", PeerReads::kAfterRelease, {}},
      {"write pending", "stall", Before::kBigSend, "READY", PeerReads::kAfterRelease, {}},
      // Once the write is through, the stop's close and the answer to the bad frame each hold what
      // the other waits for.
      {"write pending, a bad frame to answer", "stallbad", Before::kBigSend, "READY", PeerReads::kOnceStopping, {}},
  };
  TempDir dir;
  ASSERT_TRUE(WriteSelfSignedCert(dir.path));
  for (bool tls : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(tls ? "TLS" : "plain");
      std::vector<std::string> args = {"server", row.scenario};
      if (tls) args.push_back("tls=" + dir.path);
      Peer peer(args);
      int port = peer.ReadPort();
      ASSERT_GT(port, 0) << row.name;
      SAutoRefPtr<ClientListener> events(new ClientListener(), false);
      KUVO::IWebsocketClient* client = NewClient(events);
      KUVO::SslOptions options{tls ? 1 : 0, "", 1, 0, 0};  // any certificate
      ASSERT_EQ(client->connect("127.0.0.1", "/", (unsigned short)port, "", options), 0) << row.name;
      ASSERT_TRUE(events->WaitFor(Ev::kConnected)) << row.name;
      events->MarkReleased();
      RunRow(row, peer, client, client, "client 127.0.0.1:" + std::to_string(port) + ": stopping");
      EXPECT_EQ(events->lateCalls(), 0) << row.name;
      EXPECT_EQ(events->Refs(), 1) << row.name;
    }
  }
}

// Without a release, a close that the peer never completes ends with the handshake time-out (1 s
// here), from the moment the close was asked for or came in: our close frame unanswered, the peer's
// close answered and its connection kept open, and either close held up behind a write the peer
// does not read.
TEST(Stopping, CloseNeverCompletedIsCutAfterTheHandshakeTimeOut) {
  struct Case {
    const char* name;
    const char* scenario;
    Before before;
    const char* reached;  // the peer's line that shows the state is reached
    bool waitsForSignal;  // the peer: to start reading, or to leave
  } cases[] = {
      {"close sent, never answered", "silent", Before::kOwnerClose, "FRAME 8", false},
      {"close received, the connection held", "closehold", Before::kNothing, "FRAME 8", true},
      {"close asked for behind a write the peer does not read", "stall", Before::kBigSendThenClose, "READY", true},
      {"close received behind a write the peer does not read", "stallclose", Before::kBigSend, "READY", true},
  };
  TempDir dir;
  ASSERT_TRUE(WriteSelfSignedCert(dir.path));
  const std::string cert = dir.path + "/cert.pem", key = dir.path + "/key.pem";
  for (bool tls : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tls ? "TLS, " : "plain, ") + c.name);
      SAutoRefPtr<ServerListener> events(new ServerListener(), false);
      SAutoRefPtr<KUVO::IWebsocketServer> server(NewServer(events), false);
      KUVO::ServerSslOptions ssl{tls ? 1 : 0, tls ? cert.c_str() : "", tls ? key.c_str() : ""};
      int port = server->start(0, nullptr, KUVO::StartParams{1, 0, 1}, ssl);
      ASSERT_GT(port, 0);
      std::vector<std::string> args = {"client", std::to_string(port), c.scenario};
      if (tls) args.push_back("tls=" + dir.path);
      Peer peer(args);
      ASSERT_EQ(peer.Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols");
      ASSERT_TRUE(events->WaitFor(Ev::kConnected));
      ClearLog();
      KUVO::ISvrConnection* conn = events->Conn(1);
      ASSERT_TRUE(WaitUntil([&] { return conn->isValid() == 1; }));
      switch (c.before) {
        case Before::kNothing:
          break;
        case Before::kOwnerClose:
          conn->close("bye");
          break;
        case Before::kBigSend:
        case Before::kBigSendThenClose:
          ASSERT_EQ(conn->sendBinary(Big().data(), int(Big().size())), int(Big().size()));
          if (c.before == Before::kBigSendThenClose) conn->close("bye");
          break;
      }
      ASSERT_EQ(peer.Until(c.reached), c.reached);
      ASSERT_TRUE(events->WaitFor(Ev::kDisconnect));
      EXPECT_TRUE(WaitLog("close not completed within 1000 ms; connection cut"));
      EXPECT_EQ(events->Count(Ev::kError), 0u);
      if (c.waitsForSignal) peer.Signal(SIGUSR1);
      std::vector<std::string> lines = peer.Rest();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "EOF") << Joined(lines);
    }
  }
}

}  // namespace
