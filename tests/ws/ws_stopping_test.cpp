// Every way a connection can be closing when its server or client goes, plain and over TLS: the
// final Release returns (the close grace bounds it), and the peer sees the close or the cut. A
// close without a release is bounded too, by the handshake time-out.
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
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

// The component's side of an open connection to the Python peer: a server's connection, or a
// client.
struct Opened {
  SAutoRefPtr<ServerListener> serverEvents{new ServerListener(), false};
  SAutoRefPtr<ClientListener> clientEvents{new ClientListener(), false};
  SAutoRefPtr<IObjRef> object;  // the server or the client
  std::unique_ptr<Peer> peer;
  KUVO::IConnection* conn = nullptr;
  Recorder* events = nullptr;  // the component side's listener
};

// A server with the handshake time-out `seconds`, and the peer as its client.
void OpenServerSide(Opened& o, bool tls, const std::string& dir, const char* scenario, int seconds) {
  KUVO::IWebsocketServer* server = NewServer(o.serverEvents);
  o.object.Attach(server);
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  KUVO::ServerSslOptions ssl{tls ? 1 : 0, tls ? cert.c_str() : "", tls ? key.c_str() : ""};
  int port = server->start(0, nullptr, KUVO::StartParams{seconds, 0, 1}, ssl);
  ASSERT_GT(port, 0);
  std::vector<std::string> args = {"client", std::to_string(port), scenario};
  if (tls) args.push_back("tls=" + dir);
  o.peer = std::make_unique<Peer>(args);
  ASSERT_EQ(o.peer->Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols");
  ASSERT_TRUE(o.serverEvents->WaitFor(Ev::kConnected));
  o.conn = o.serverEvents->Conn(1);
  ASSERT_TRUE(o.conn);
  ASSERT_TRUE(WaitUntil([&] { return o.conn->isValid() == 1; }));
  o.events = o.serverEvents;
}

// A client (its handshake time-out is 30 s), and the peer as its server.
void OpenClientSide(Opened& o, bool tls, const std::string& dir, const char* scenario) {
  std::vector<std::string> args = {"server", scenario};
  if (tls) args.push_back("tls=" + dir);
  o.peer = std::make_unique<Peer>(args);
  int port = o.peer->ReadPort();
  ASSERT_GT(port, 0);
  KUVO::IWebsocketClient* client = NewClient(o.clientEvents);
  o.object.Attach(client);
  KUVO::SslOptions options{tls ? 1 : 0, "", 1, 0, 0};  // any certificate
  ASSERT_EQ(client->connect("127.0.0.1", "/", (unsigned short)port, "", options), 0);
  ASSERT_TRUE(o.clientEvents->WaitFor(Ev::kConnected));
  o.conn = client;
  o.events = o.clientEvents;
}

// Without a release, a close that the peer never completes ends with the handshake time-out, from
// the moment the close was asked for or came in: our close frame unanswered, the peer's close
// answered and its connection kept open, and either close held up behind a write the peer does not
// read. A server's time-out is 1 s here; a client's is 30 s, which a test cannot change.
TEST(Stopping, CloseNeverCompletedIsCutAfterTheHandshakeTimeOut) {
  enum class Side { kServer, kClient };  // the component's
  struct Case {
    const char* name;
    Side side;
    const char* scenario;
    Before before;
    const char* reached;  // the peer's line that shows the state is reached
    bool waitsForSignal;  // the peer: to start reading, or to leave
  } cases[] = {
      {"close sent, never answered", Side::kServer, "silent", Before::kOwnerClose, "FRAME 8", false},
      {"close received, the connection held", Side::kServer, "closehold", Before::kNothing, "FRAME 8", true},
      {"close asked for behind a write the peer does not read", Side::kServer, "stall", Before::kBigSendThenClose,
       "READY", true},
      {"close received behind a write the peer does not read", Side::kServer, "stallclose", Before::kBigSend, "READY",
       true},
      // A client sees the server's close among the bytes that follow the upgrade answer's head.
      {"close received behind a write the peer does not read", Side::kClient, "stallclose", Before::kBigSend, "READY",
       true},
  };
  TempDir dir;
  ASSERT_TRUE(WriteSelfSignedCert(dir.path));
  for (bool tls : {false, true}) {
    for (const Case& c : cases) {
      const bool server = c.side == Side::kServer;
      SCOPED_TRACE(std::string(tls ? "TLS, " : "plain, ") + (server ? "server, " : "client, ") + c.name);
      const std::chrono::seconds limit(server ? 1 : 30);
      Opened o;
      if (server)
        ASSERT_NO_FATAL_FAILURE(OpenServerSide(o, tls, dir.path, c.scenario, int(limit.count())));
      else
        ASSERT_NO_FATAL_FAILURE(OpenClientSide(o, tls, dir.path, c.scenario));
      ClearLog();
      switch (c.before) {
        case Before::kNothing:
          break;
        case Before::kOwnerClose:
          static_cast<KUVO::ISvrConnection*>(o.conn)->close("bye");
          break;
        case Before::kBigSend:
        case Before::kBigSendThenClose:
          ASSERT_EQ(o.conn->sendBinary(Big().data(), int(Big().size())), int(Big().size()));
          if (c.before == Before::kBigSendThenClose) static_cast<KUVO::ISvrConnection*>(o.conn)->close("bye");
          break;
      }
      ASSERT_EQ(o.peer->Until(c.reached), c.reached);
      ASSERT_TRUE(o.events->WaitFor(Ev::kDisconnect, 1, limit + kWait));
      EXPECT_TRUE(
          WaitLog("close not completed within " + std::to_string(limit.count() * 1000) + " ms; connection cut"));
      EXPECT_EQ(o.events->Count(Ev::kError), 0u);
      if (c.waitsForSignal) o.peer->Signal(SIGUSR1);
      std::vector<std::string> lines = o.peer->Rest();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "EOF") << Joined(lines);
    }
  }
}

}  // namespace
