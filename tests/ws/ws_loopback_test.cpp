// Client and server of the component in one process, over loopback.
#include <chrono>
#include <string>
#include <vector>

#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;

namespace {

// A server that echoes, and a client connected to it.
class Loopback : public ::testing::Test {
 protected:
  // The listener is set to echo before the server is built on it, so every message the client
  // sends comes back to the client's listener. A port that is not positive fails the setup, and
  // every test then connects to that port.
  void SetUp() override {
    serverListener.Attach(new ServerListener());
    serverListener->echo = true;
    server.Attach(NewServer(serverListener));
    ASSERT_TRUE(server);
    port = StartPlain(server);
    ASSERT_GT(port, 0);
    clientListener.Attach(new ClientListener());
    client.Attach(NewClient(clientListener));
    ASSERT_TRUE(client);
  }
  // The client is released before the server. Each listener's count must then be back at 1, the
  // fixture's own hold, so neither component object kept a reference to its listener.
  void TearDown() override {
    client = nullptr;
    server = nullptr;
    EXPECT_EQ(clientListener->Refs(), 1);
    EXPECT_EQ(serverListener->Refs(), 1);
  }
  // A return of 0 from ConnectPlain only means the attempt began. The connection opens later, so
  // kConnected is awaited before isValid is checked.
  void Connect(const char* path = "/") {
    ASSERT_EQ(ConnectPlain(client, port, path), 0);
    ASSERT_TRUE(clientListener->WaitFor(Ev::kConnected));
    ASSERT_EQ(client->isValid(), 1);
  }

  SAutoRefPtr<ServerListener> serverListener;
  SAutoRefPtr<ClientListener> clientListener;
  SAutoRefPtr<KUVO::IWebsocketServer> server;
  SAutoRefPtr<KUVO::IWebsocketClient> client;
  int port = 0;
};

// The path with its query must reach the server's listener unchanged as the target, and the peer
// address must begin with the loopback address and a colon.
TEST_F(Loopback, TextAndBinaryEchoWithPeerAndTarget) {
  Connect("/chat?room=1");
  ASSERT_EQ(serverListener->targets, std::vector<std::string>{"/chat?room=1"});
  EXPECT_EQ(serverListener->peers[0].rfind("127.0.0.1:", 0), 0u) << serverListener->peers[0];
  // A length of -1 measures the text up to its terminator: h, a two-byte character and llo make 6
  // bytes. That is both the return value and the later kSent count.
  EXPECT_EQ(client->sendText("h\xC3\xA9llo", -1), 6);
  // Built with an explicit length of 5, the string keeps the zero bytes that a C string would end
  // at.
  const std::string bytes("\x00\x01\xFF\x00z", 5);
  EXPECT_EQ(client->sendBinary(bytes.data(), int(bytes.size())), 5);
  EXPECT_EQ(client->sendText("abc", 2), 2);  // the given length counts
  // Two texts and one binary are echoed; each wait is for at least that many events of its kind.
  ASSERT_TRUE(clientListener->WaitFor(Ev::kText, 2));
  ASSERT_TRUE(clientListener->WaitFor(Ev::kBinary));
  auto texts = clientListener->Of(Ev::kText);
  EXPECT_EQ(texts[0].data, "h\xC3\xA9llo");
  EXPECT_EQ(texts[1].data, "ab");
  EXPECT_EQ(clientListener->Of(Ev::kBinary)[0].data, bytes);
  ASSERT_TRUE(clientListener->WaitFor(Ev::kSent, 3));
  std::vector<int> sent;
  for (const Event& e : clientListener->Of(Ev::kSent)) sent.push_back(e.count);
  // The kSent events report byte counts in the order the sends were made: 6, 5 and 2.
  EXPECT_EQ(sent, (std::vector<int>{6, 5, 2}));
  // The server saw the messages on connection 1, and its own sends were reported too.
  for (const Event& e : serverListener->Of(Ev::kText)) EXPECT_EQ(e.connId, 1);
  // The echoing server's own three sends are reported to its listener as well.
  EXPECT_TRUE(serverListener->WaitFor(Ev::kSent, 3));
}

TEST_F(Loopback, MegabyteMessageAndHundredInOrder) {
  Connect();
  // The message is 1 << 20 = 1048576 bytes. The pattern i*7 + (i >> 11) varies along it, so a
  // shifted or reordered piece would not compare equal.
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7 + (i >> 11));
  EXPECT_EQ(client->sendBinary(big.data(), int(big.size())), int(big.size()));
  // std::to_string(i) is 1 byte for 0 to 9 and 2 bytes for 10 to 99, hence the expected return.
  for (int i = 0; i < 100; i++) ASSERT_EQ(client->sendText(std::to_string(i).c_str(), -1), i < 10 ? 1 : 2);
  ASSERT_TRUE(clientListener->WaitFor(Ev::kText, 100));
  ASSERT_TRUE(clientListener->WaitFor(Ev::kBinary));
  EXPECT_TRUE(clientListener->Of(Ev::kBinary)[0].data == big);
  auto texts = clientListener->Of(Ev::kText);
  // The echoes must arrive in the order they were sent, after the megabyte message, with no text
  // lost.
  for (int i = 0; i < 100; i++) EXPECT_EQ(texts[i].data, std::to_string(i));
}

TEST_F(Loopback, SendsThatAreRefused) {
  EXPECT_EQ(client->isValid(), 0);
  // Before Connect the client is not valid, and a send is refused with -1.
  EXPECT_EQ(client->sendText("early", -1), -1);  // not connected yet
  Connect();
  // The message is 16 MiB plus one byte, one past the size the case below calls the limit.
  std::string tooBig(16 * 1024 * 1024 + 1, 'x');
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"null text", client->sendText(nullptr, -1)},
      {"negative length", client->sendText("abc", -2)},
      {"invalid UTF-8", client->sendText("a\xFF", -1)},
      {"cut inside a character", client->sendText("\xC3\xA9", 1)},
      {"lone surrogate as CESU", client->sendText("\xED\xA0\x80", -1)},
      {"above the limit", client->sendBinary(tooBig.data(), int(tooBig.size()))},
      {"null bytes", client->sendBinary(nullptr, 3)},
      {"ping above 125 bytes", client->sendPing(tooBig.data(), 126)},
  };
  // Each result was computed when the array was initialized, in array order; every case must be
  // refused with -1.
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  // A null pointer is refused only with a non-zero length, as the "null bytes" case shows; with
  // length 0 the send succeeds and returns 0.
  EXPECT_EQ(client->sendBinary(nullptr, 0), 0);  // an empty message is a message
  EXPECT_EQ(client->sendPing("p", 1), 1);
  ASSERT_TRUE(clientListener->WaitFor(Ev::kBinary));
  EXPECT_EQ(clientListener->Of(Ev::kBinary)[0].data, "");
  // No text was echoed, so none of the refused texts reached the server.
  EXPECT_EQ(clientListener->Count(Ev::kText), 0u);
}

TEST_F(Loopback, ServerClosesWithReason) {
  Connect();
  // The log is cleared so that WaitLog matches only lines from this close.
  ClearLog();
  // The first connection the server accepts has id 1.
  KUVO::ISvrConnection* conn = serverListener->Conn(1);
  ASSERT_TRUE(conn);
  // The server side opens once its answer is written, which may be after the client saw it.
  ASSERT_TRUE(WaitUntil([&] { return conn->isValid() == 1; }));
  EXPECT_EQ(conn->sendText("last", -1), 4);
  conn->close("bye");
  // After close the connection reports not valid at once, and later sends return -1.
  EXPECT_EQ(conn->isValid(), 0);  // closing: nothing more is sent
  EXPECT_EQ(conn->sendText("late", -1), -1);
  ASSERT_TRUE(clientListener->WaitFor(Ev::kDisconnect));
  // What was queued before the close still arrived.
  ASSERT_EQ(clientListener->Count(Ev::kText), 1u);
  // The reason "bye" is 3 bytes, and 1000 is the normal-closure code.
  EXPECT_TRUE(WaitLog("closed, code 1000, reason of 3 bytes"));
  EXPECT_EQ(client->isValid(), 0);
  EXPECT_TRUE(serverListener->WaitFor(Ev::kDisconnect));
  EXPECT_EQ(clientListener->Count(Ev::kError), 0u);
}

TEST_F(Loopback, ClientReleaseClosesWithGoingAway) {
  Connect();
  ClearLog();
  // The listener is marked before the last reference goes, so any call it receives afterwards
  // counts in lateCalls.
  clientListener->MarkReleased();
  client = nullptr;  // the final Release
  ASSERT_TRUE(serverListener->WaitFor(Ev::kDisconnect));
  // Dropping the last reference to a connected client closes it with 1001, going away.
  EXPECT_TRUE(WaitLog("closed, code 1001"));
  EXPECT_EQ(clientListener->lateCalls(), 0);
  EXPECT_EQ(serverListener->Of(Ev::kDisconnect)[0].connId, 1);
}

TEST_F(Loopback, IdsAndRefusal) {
  // Only a connection whose id is 1 is accepted; any later connection is refused.
  serverListener->decide = [](KUVO::ISvrConnection* conn) { return conn->getId() == 1 ? TRUE : FALSE; };
  Connect();
  KUVO::ISvrConnection* conn = serverListener->Conn(1);
  ASSERT_TRUE(conn);
  // A connection starts in group 0; setId and setGroupId change what the getters return.
  EXPECT_EQ(conn->getGroupId(), 0);
  conn->setId(42);
  conn->setGroupId(7);
  EXPECT_EQ(conn->getId(), 42);
  EXPECT_EQ(conn->getGroupId(), 7);
  // The second connection is refused by the listener: the client hears why.
  SAutoRefPtr<ClientListener> second(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> other(NewClient(second), false);
  ASSERT_EQ(ConnectPlain(other, port), 0);
  ASSERT_TRUE(second->WaitFor(Ev::kError));
  EXPECT_EQ(second->Of(Ev::kError)[0].data, "handshake: refused by the server with HTTP 403 Forbidden");
  EXPECT_EQ(second->Count(Ev::kConnected), 0u);
  EXPECT_EQ(second->Count(Ev::kDisconnect), 0u);
  // The server listener heard of both connections, the refused one included.
  EXPECT_EQ(serverListener->Count(Ev::kConnected), 2u);
  EXPECT_EQ(serverListener->Count(Ev::kDisconnect), 0u);  // a refused connection never opened
  // Its Release does not wait out the stream's 30-second handshake timer (the bound is far above
  // what a loaded machine makes of a Release that does not wait).
  auto before = std::chrono::steady_clock::now();
  other = nullptr;
  // The 20-second bound lies below the 30-second handshake timer, so a Release that waited out the
  // timer fails this check.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

TEST_F(Loopback, QuitStopsAndStartListensAgain) {
  Connect();
  EXPECT_EQ(server->isRunning(), 1);
  // While the server runs, a second start fails with -1.
  EXPECT_EQ(StartPlain(server), -1);  // already running
  server->quit();
  EXPECT_EQ(server->isRunning(), 0);
  ASSERT_TRUE(clientListener->WaitFor(Ev::kDisconnect));
  EXPECT_TRUE(serverListener->WaitFor(Ev::kDisconnect));
  // Nothing listens on the old port any more.
  SAutoRefPtr<ClientListener> late(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> lateClient(NewClient(late), false);
  // Connecting to a closed port still returns 0. The failure arrives later as a kError event whose
  // text contains "connect".
  ASSERT_EQ(ConnectPlain(lateClient, port), 0);
  ASSERT_TRUE(late->WaitFor(Ev::kError));
  EXPECT_NE(late->Of(Ev::kError)[0].data.find("connect"), std::string::npos);
  // A second start works; ids go on counting.
  int again = StartPlain(server);
  ASSERT_GT(again, 0);
  SAutoRefPtr<ClientListener> next(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> nextClient(NewClient(next), false);
  ASSERT_EQ(ConnectPlain(nextClient, again), 0);
  ASSERT_TRUE(next->WaitFor(Ev::kConnected));
  // The id is 2 after the restart, so ids are not reset to 1 by quit and start.
  EXPECT_EQ(serverListener->Of(Ev::kConnected).back().connId, 2);
}

TEST(ServerStart, AddressesAndRefusals) {
  SAutoRefPtr<ServerListener> listener(new ServerListener(), false);
  struct Case {
    const char* address;
    bool ok;
    const char* logged;
  } cases[] = {
      {nullptr, true, "ws server 127.0.0.1:"},  // no address: loopback only
      {"", true, "ws server 127.0.0.1:"},
      {"::1", true, "ws server [::1]:"},
      {"[::1]", true, "ws server [::1]:"},
      {"localhost", true, "ws server 127.0.0.1:"},
      {"not an address", false, "is not an address"},
      {"192.0.2.1", false, "cannot listen"},  // not an address of this machine
  };
  // Each case gets a fresh server on the shared listener. A WaitLog timeout of zero requires the
  // line to be logged already when start returns.
  for (const Case& c : cases) {
    ClearLog();
    SAutoRefPtr<KUVO::IWebsocketServer> server(NewServer(listener), false);
    int port = StartPlain(server, c.address);
    EXPECT_EQ(port > 0, c.ok) << (c.address ? c.address : "null");
    EXPECT_TRUE(WaitLog(c.logged, std::chrono::milliseconds(0))) << (c.address ? c.address : "null");
  }
  // A port already taken.
  SAutoRefPtr<KUVO::IWebsocketServer> first(NewServer(listener), false), second(NewServer(listener), false);
  int port = StartPlain(first);
  ASSERT_GT(port, 0);
  // The port held by the first server cannot be taken by the second.
  EXPECT_EQ(second->start(port, nullptr, KUVO::StartParams{30, 90, 3}, KUVO::ServerSslOptions{0, "", ""}), -1);
  // TLS without usable files.
  EXPECT_EQ(second->start(0, nullptr, KUVO::StartParams{30, 90, 3}, KUVO::ServerSslOptions{1, "", ""}), -1);
  EXPECT_EQ(second->start(0, nullptr, KUVO::StartParams{30, 90, 3},
                          KUVO::ServerSslOptions{1, "/nonexistent/cert.pem", "/nonexistent/key.pem"}),
            -1);
}

TEST(ClientConnect, RefusedAndUnreachable) {
  // A port that nothing listens on: bind one, note it, close it.
  SAutoRefPtr<ServerListener> serverListener(new ServerListener(), false);
  int closedPort;
  {
    SAutoRefPtr<KUVO::IWebsocketServer> server(NewServer(serverListener), false);
    closedPort = StartPlain(server);
    ASSERT_GT(closedPort, 0);
  }
  // Texts that go into the upgrade request: above 32 KiB they are refused here; below, they reach
  // the server, which refuses a request that large.
  SAutoRefPtr<KUVO::IWebsocketServer> live(NewServer(serverListener), false);
  int livePort = StartPlain(live);
  ASSERT_GT(livePort, 0);
  // huge is 65535 bytes, above the 32768-byte limit; large is 32000 bytes, below it, but still too
  // big a request for the server.
  const std::string huge(65535, 'x'), hugePath = "/" + huge, large(32000, 'x');
  struct Case {
    const char* host;
    const char* path;
    int port;
    const char* subprotocols;
    int result;
    const char* error;
  } cases[] = {
      {"127.0.0.1", "/", closedPort, "", 0, "connect: Connection refused"},
      {"[::1]", "/", closedPort, "", 0, "connect: Connection refused"},
      {"", "/", 80, "", -1, "invalid host"},
      {nullptr, "/", 80, "", -1, "invalid host"},
      {"bad host", "/", 80, "", -1, "invalid host"},
      {"127.0.0.1", "/", 0, "", -1, "invalid port 0"},
      {"127.0.0.1", "/x\r\nX-Injected: 1", 80, "", -1, "invalid path"},
      {"127.0.0.1", "/", 80, "chat\r\nX: 1", -1, "invalid subprotocol list"},
      {huge.c_str(), "/", 80, "", -1, "invalid host: longer than 32768 bytes"},
      {"127.0.0.1", hugePath.c_str(), 80, "", -1, "invalid path: longer than 32768 bytes"},
      {"127.0.0.1", "/", livePort, huge.c_str(), -1, "invalid subprotocol list: longer than 32768 bytes"},
      {"127.0.0.1", "/", livePort, large.c_str(), 0, "handshake: "},
  };
  for (const Case& c : cases) {
    SAutoRefPtr<ClientListener> listener(new ClientListener(), false);
    SAutoRefPtr<KUVO::IWebsocketClient> client(NewClient(listener), false);
    KUVO::SslOptions plain{};
    // A result of 0 means the attempt began and the error comes as an event. A result of -1 means
    // it was refused at the call, yet the loop still expects a kError event for every case.
    EXPECT_EQ(client->connect(c.host, c.path, (unsigned short)c.port, c.subprotocols, plain), c.result) << c.error;
    ASSERT_TRUE(listener->WaitFor(Ev::kError, 1, std::chrono::seconds(30))) << c.error;
    EXPECT_NE(listener->Of(Ev::kError)[0].data.find(c.error), std::string::npos)
        << c.error << " / " << listener->Of(Ev::kError)[0].data;
    EXPECT_EQ(client->isValid(), 0);
    // A client takes one connect only: a second call fails whatever became of the first.
    EXPECT_EQ(client->connect("127.0.0.1", "/", 1, "", plain), -1);  // one connect per client
  }
}

}  // namespace
