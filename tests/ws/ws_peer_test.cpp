// The component against an independent peer (tests/ws/ws_peer.py, raw sockets): conforming
// traffic, and frames a conforming endpoint must refuse, closed with the right code.
#include <chrono>
#include <string>
#include <vector>

#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;

namespace {

// A client of the component connected to the peer playing the server.
struct ClientAgainstPeer {
  // The peer is started as a server playing the scenario, and ReadPort gives its port. The client
  // connects only if a port was read and the client exists; the connect result is not checked, and
  // tests assert on port instead.
  explicit ClientAgainstPeer(const char* scenario, const char* subprotocols = "")
      : peer({"server", scenario}), listener(new ClientListener(), false) {
    port = peer.ReadPort();
    client.Attach(NewClient(listener));
    if (port > 0 && client) {
      KUVO::SslOptions plain{};
      client->connect("127.0.0.1", "/from/component", (unsigned short)port, subprotocols, plain);
    }
  }
  // The client is released first, then the listener's count must be back at 1.
  ~ClientAgainstPeer() {
    client = nullptr;
    EXPECT_EQ(listener->Refs(), 1);
  }
  // Declared first, the peer is built before the listener and client and destroyed after them.
  Peer peer;
  int port = -1;
  SAutoRefPtr<ClientListener> listener;
  SAutoRefPtr<KUVO::IWebsocketClient> client;
};

// The peer playing a client of a component server that echoes.
struct ServerAgainstPeer {
  // idleTimeout: seconds, 0 for the default of the module (90).
  explicit ServerAgainstPeer(const char* scenario, int idleTimeout = 0) : listener(new ServerListener(), false) {
    listener->echo = true;
    server.Attach(NewServer(listener));
    int port = -1;
    if (server && idleTimeout > 0)
      port = server->start(0, nullptr, KUVO::StartParams{30, idleTimeout, 3}, KUVO::ServerSslOptions{0, "", ""});
    else if (server)
      port = StartPlain(server);
    // The peer gets the port even when start failed and the port is -1.
    peer.reset(new Peer({"client", std::to_string(port), scenario}));
  }
  // The connections the listener holds are let go before the server is released, and only then is
  // the listener's count checked.
  ~ServerAgainstPeer() {
    listener->ReleaseConns();
    server = nullptr;
    EXPECT_EQ(listener->Refs(), 1);
  }
  SAutoRefPtr<ServerListener> listener;
  SAutoRefPtr<KUVO::IWebsocketServer> server;
  std::unique_ptr<Peer> peer;
};

// A scenario the peer plays and the close code the component must answer it with.
struct BadFrame {
  const char* scenario;
  int code;
};

TEST(ClientAgainstPeer, MalformedFramesCloseWithTheirCode) {
  // The codes follow RFC 6455: 1002 protocol error, 1007 invalid payload data, 1009 message too
  // big. A client must refuse masked frames from a server.
  const BadFrame cases[] = {
      {"rsv", 1002}, {"bigcontrol", 1002}, {"masked", 1002}, {"badutf8", 1007}, {"toobig", 1009},
  };
  for (const BadFrame& c : cases) {
    ClientAgainstPeer t(c.scenario);
    ASSERT_GT(t.port, 0);
    EXPECT_EQ(t.peer.Until("CLOSE"), "CLOSE " + std::to_string(c.code)) << c.scenario;
    ASSERT_TRUE(t.listener->WaitFor(Ev::kDisconnect)) << c.scenario;
    auto errors = t.listener->Of(Ev::kError);
    // Exactly one error names the code, and no message reached the listener.
    ASSERT_EQ(errors.size(), 1u) << c.scenario;
    EXPECT_NE(errors[0].data.find("closed with " + std::to_string(c.code)), std::string::npos) << errors[0].data;
    EXPECT_EQ(t.listener->Count(Ev::kText) + t.listener->Count(Ev::kBinary), 0u) << c.scenario;
  }
}

TEST(ClientAgainstPeer, FragmentsPingAndEcho) {
  // The peer reports the subprotocol list exactly as the client offered it.
  ClientAgainstPeer t("fragments", "chat, superchat");
  ASSERT_GT(t.port, 0);
  EXPECT_EQ(t.peer.Line(), "PROTOCOL chat, superchat");
  ASSERT_TRUE(t.listener->WaitFor(Ev::kText));
  ASSERT_TRUE(t.listener->WaitFor(Ev::kBinary));
  EXPECT_EQ(t.listener->Of(Ev::kText)[0].data, "hello fragmented w\xC3\xB6rld");
  EXPECT_EQ(t.listener->Of(Ev::kBinary)[0].data, std::string("\x00\x01\x02\x03", 4));
  // The peer's ping between fragments is answered with a pong carrying its payload, while the
  // fragmented text is still delivered whole.
  EXPECT_EQ(t.peer.Line(), "PONG between");  // the ping between fragments was answered
  EXPECT_EQ(t.client->sendPing("are you there", 13), 13);
  EXPECT_EQ(t.peer.Line(), "PING are you there");
  EXPECT_EQ(t.client->sendText("back", -1), 4);
  EXPECT_EQ(t.peer.Line(), "TEXT back");
  EXPECT_EQ(t.listener->Count(Ev::kError), 0u);
}

TEST(ClientAgainstPeer, PeerClosesWithItsCode) {
  // The peer closes with code 4000 and a 3-byte reason; the client's answer repeats the code, and
  // no error is reported.
  ClientAgainstPeer t("close4000");
  ASSERT_GT(t.port, 0);
  ASSERT_TRUE(t.listener->WaitFor(Ev::kDisconnect));
  EXPECT_EQ(t.peer.Until("CLOSE"), "CLOSE 4000");  // the client's answer echoes the code
  EXPECT_TRUE(WaitLog("closed, code 4000, reason of 3 bytes"));
  EXPECT_EQ(t.listener->Count(Ev::kError), 0u);
}

TEST(ClientAgainstPeer, PermessageDeflateBothWays) {
  ClientAgainstPeer t("deflate");
  ASSERT_GT(t.port, 0);
  ASSERT_TRUE(t.listener->WaitFor(Ev::kText));
  EXPECT_EQ(t.listener->Of(Ev::kText)[0].data, "compressed hello");
  std::string text(4000, 'a');
  EXPECT_EQ(t.client->sendText(text.c_str(), -1), 4000);
  // A 4000-byte text arrives at the peer compressed, and the peer reports a length of 4000.
  EXPECT_EQ(t.peer.Until("COMPRESSED TEXT"), "COMPRESSED TEXT len=4000");
}

TEST(ClientAgainstPeer, ReleaseClosesWithGoingAway) {
  ClientAgainstPeer t("echo");
  ASSERT_TRUE(t.listener->WaitFor(Ev::kConnected));
  t.listener->MarkReleased();
  t.client = nullptr;
  // Releasing a connected client closes it with 1001, and the listener hears nothing after the
  // release.
  EXPECT_EQ(t.peer.Until("CLOSE"), "CLOSE 1001");
  EXPECT_EQ(t.listener->lateCalls(), 0);
}

TEST(ServerAgainstPeer, MalformedFramesCloseWithTheirCode) {
  // A server must refuse unmasked frames from a client, hence the "unmasked" case here instead of
  // "masked".
  const BadFrame cases[] = {
      {"unmasked", 1002}, {"rsv", 1002}, {"bigcontrol", 1002}, {"badutf8", 1007}, {"toobig", 1009},
  };
  for (const BadFrame& c : cases) {
    ServerAgainstPeer t(c.scenario);
    // The 101 status shows the upgrade succeeded before the bad frame was sent.
    EXPECT_EQ(t.peer->Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols") << c.scenario;
    EXPECT_EQ(t.peer->Until("CLOSE"), "CLOSE " + std::to_string(c.code)) << c.scenario;
    ASSERT_TRUE(t.listener->WaitFor(Ev::kDisconnect)) << c.scenario;
    auto errors = t.listener->Of(Ev::kError);
    ASSERT_EQ(errors.size(), 1u) << c.scenario;
    EXPECT_EQ(errors[0].connId, 1);
    EXPECT_NE(errors[0].data.find("closed with " + std::to_string(c.code)), std::string::npos) << errors[0].data;
    EXPECT_EQ(t.listener->Count(Ev::kText) + t.listener->Count(Ev::kBinary), 0u) << c.scenario;
  }
}

TEST(ServerAgainstPeer, FragmentsAndEcho) {
  ServerAgainstPeer t("fragments");
  EXPECT_EQ(t.peer->Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols");
  EXPECT_EQ(t.peer->Line(), "PONG between");
  EXPECT_EQ(t.peer->Line(), "TEXT hello fragmented w\xC3\xB6rld");
  EXPECT_EQ(t.peer->Line(), "BINARY 00010203");
  ASSERT_TRUE(t.listener->WaitFor(Ev::kText));
  // The peer's request target reaches the listener unchanged.
  EXPECT_EQ(t.listener->targets, std::vector<std::string>{"/peer?x=1"});
  // The server pings its connection; the peer answers.
  KUVO::ISvrConnection* conn = t.listener->Conn(1);
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->sendPing("srv", 3), 3);
  EXPECT_EQ(t.peer->Line(), "PING srv");
  // A close with a null reason still sends code 1000.
  conn->close(nullptr);
  EXPECT_EQ(t.peer->Line(), "CLOSE 1000");
  EXPECT_TRUE(t.listener->WaitFor(Ev::kDisconnect));
}

// A peer silent for half the idle time-out gets a ping; still silent at the full time-out, it is cut
// (no close frame: it does not answer). A peer that answers the pings stays connected.
TEST(ServerAgainstPeer, IdleTimeOutPingsThenCuts) {
  using Clock = std::chrono::steady_clock;
  {
    // The idle time-out is 2 seconds. A silent peer gets a ping frame (opcode 9) after about 1 s,
    // then the connection is cut at about 2 s without a close frame.
    ServerAgainstPeer t("silent", 2);
    EXPECT_EQ(t.peer->Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols");
    Clock::time_point open = Clock::now();
    EXPECT_EQ(t.peer->Line(), "FRAME 9");
    EXPECT_GE(Clock::now() - open, std::chrono::milliseconds(900));
    EXPECT_EQ(t.peer->Line(), "EOF");
    EXPECT_GE(Clock::now() - open, std::chrono::milliseconds(1900));
    ASSERT_TRUE(t.listener->WaitFor(Ev::kDisconnect));
    auto errors = t.listener->Of(Ev::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].connId, 1);
    EXPECT_EQ(errors[0].data, "read: The socket was closed due to a timeout");
  }
  {
    ServerAgainstPeer t("echo", 2);
    EXPECT_EQ(t.peer->Until("STATUS"), "STATUS HTTP/1.1 101 Switching Protocols");
    // Pings with empty payloads keep coming because the peer answers each one, so the connection
    // stays open past the time-out.
    EXPECT_EQ(t.peer->Line(), "PING ");
    EXPECT_EQ(t.peer->Line(), "PING ");
    EXPECT_EQ(t.peer->Line(), "PING ");
    EXPECT_EQ(t.listener->Count(Ev::kDisconnect), 0u);
    KUVO::ISvrConnection* conn = t.listener->Conn(1);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->isValid());
    conn->close(nullptr);
    EXPECT_EQ(t.peer->Line(), "CLOSE 1000");
    EXPECT_TRUE(t.listener->WaitFor(Ev::kDisconnect));
  }
}

TEST(ServerAgainstPeer, RequestsThatAreNoUpgrade) {
  struct Case {
    const char* scenario;
    const char* first;
  } cases[] = {
      {"http", "STATUS HTTP/1.1 400 Bad Request"},
      {"garbage", "EOF"},
  };
  for (const Case& c : cases) {
    ServerAgainstPeer t(c.scenario);
    EXPECT_EQ(t.peer->Line(), c.first) << c.scenario;
    // Garbage never becomes a connection offered to the listener, so its error carries connection
    // id 0; a plain HTTP request gets 400.
    if (std::string(c.scenario) == "garbage") {
      // Never offered to the listener: reported without a connection.
      ASSERT_TRUE(t.listener->WaitFor(Ev::kError));
      EXPECT_EQ(t.listener->Of(Ev::kError)[0].connId, 0);
    }
    EXPECT_EQ(t.listener->Count(Ev::kConnected), 0u) << c.scenario;
  }
}

}  // namespace
