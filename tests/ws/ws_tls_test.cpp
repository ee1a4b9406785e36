// wss: a server with a self-signed certificate made for the test; clients verify it unless their
// options say otherwise.
#include <string>

#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;

namespace {

class Tls : public ::testing::Test {
 protected:
  // `dir` is declared first, so the certificate's folder is removed only after the server and
  // listener are gone.
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    ASSERT_TRUE(WriteSelfSignedCert(dir.path));
    cert = dir.path + "/cert.pem";
    key = dir.path + "/key.pem";
    listener.Attach(new ServerListener());
    // Echo makes the server send each text back, which is how a client shows the TLS connection
    // carried data.
    listener->echo = true;
    server.Attach(NewServer(listener));
    port =
        server->start(0, nullptr, KUVO::StartParams{30, 90, 3}, KUVO::ServerSslOptions{1, cert.c_str(), key.c_str()});
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // Connections the listener still holds go before the server's reference does.
    listener->ReleaseConns();
    server = nullptr;
  }

  TempDir dir;
  std::string cert, key;
  SAutoRefPtr<ServerListener> listener;
  SAutoRefPtr<KUVO::IWebsocketServer> server;
  int port = 0;
};

TEST_F(Tls, VerificationUnlessTurnedOff) {
  struct Case {
    const char* what;
    const char* host;
    bool trustCert;  // the certificate as the trusted file
    int anyCert;     // flag0
    int anyHost;     // flag1
    bool connects;
  } cases[] = {
      {"system trust store", "127.0.0.1", false, 0, 0, false},
      {"verification turned off", "127.0.0.1", false, 1, 0, true},
      {"trusted file", "127.0.0.1", true, 0, 0, true},
      {"trusted file, other host name", "localhost", true, 0, 0, false},
      {"trusted file, host not checked", "localhost", true, 0, 1, true},
      {"host not checked is not trust", "127.0.0.1", false, 0, 1, false},
  };
  for (const Case& c : cases) {
    SAutoRefPtr<ClientListener> events(new ClientListener(), false);
    SAutoRefPtr<KUVO::IWebsocketClient> client(NewClient(events), false);
    KUVO::SslOptions options{1, c.trustCert ? cert.c_str() : "", c.anyCert, c.anyHost, 0};
    // connect returns 0 even in the failing cases; a handshake failure arrives later as an error
    // report.
    ASSERT_EQ(client->connect(c.host, "/secure", (unsigned short)port, "", options), 0) << c.what;
    if (c.connects) {
      ASSERT_TRUE(events->WaitFor(Ev::kConnected)) << c.what;
      // A length of -1 sends the whole string, here the 8 characters of "over tls".
      EXPECT_EQ(client->sendText("over tls", -1), 8);
      ASSERT_TRUE(events->WaitFor(Ev::kText)) << c.what;
      EXPECT_EQ(events->Of(Ev::kText)[0].data, "over tls");
    } else {
      // Only the first error is checked, for both the handshake stage and the verification reason.
      ASSERT_TRUE(events->WaitFor(Ev::kError)) << c.what;
      std::string error = events->Of(Ev::kError)[0].data;
      EXPECT_NE(error.find("TLS handshake"), std::string::npos) << c.what << ": " << error;
      EXPECT_NE(error.find("certificate verify failed"), std::string::npos) << c.what << ": " << error;
      EXPECT_EQ(events->Count(Ev::kConnected), 0u) << c.what;
    }
  }
}

TEST_F(Tls, PlainClientAndMissingTrustFile) {
  // A plain client speaks HTTP into the TLS server: its handshake fails, and the server reports a
  // failure that no listener call had offered.
  SAutoRefPtr<ClientListener> plainEvents(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> plain(NewClient(plainEvents), false);
  ASSERT_EQ(ConnectPlain(plain, port), 0);
  ASSERT_TRUE(plainEvents->WaitFor(Ev::kError));
  ASSERT_TRUE(listener->WaitFor(Ev::kError));
  // The TLS failure comes before any connection is offered to the listener, so it is reported with
  // no connection and recorded with id 0.
  EXPECT_EQ(listener->Of(Ev::kError)[0].connId, 0);
  EXPECT_NE(listener->Of(Ev::kError)[0].data.find("TLS handshake"), std::string::npos);
  // A trust file that cannot be read refuses the connect.
  SAutoRefPtr<ClientListener> events(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> client(NewClient(events), false);
  KUVO::SslOptions options{1, "/nonexistent/ca.pem", 0, 0, 0};
  // An unreadable trust file fails the connect at once, with -1, and is also reported as an error
  // event.
  EXPECT_EQ(client->connect("127.0.0.1", "/", (unsigned short)port, "", options), -1);
  ASSERT_TRUE(events->WaitFor(Ev::kError));
  EXPECT_NE(events->Of(Ev::kError)[0].data.find("trusted certificates"), std::string::npos);
}

}  // namespace
