// A listener call that throws ends only the connection it was about: its owner hears of the
// failure, the component logs it, the other connections of the network thread go on, and every
// final Release returns. The throws are InjectedFaults, the one exception a checker build lets
// through; any other stops a checker build, so that CI sees it.
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Faults.h"
#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;

namespace {

// An echo server and two clients on the one network thread: `a` meets the fault, `b` looks on.
struct Connections {
  Connections() {
    server->echo = true;
    serverObject = NewServer(server);
    port = StartPlain(serverObject);
  }
  // Connects both clients, each as the server's connection of the same number.
  void Connect() {
    aObject = NewClient(a);
    ASSERT_EQ(ConnectPlain(aObject, port), 0);
    ASSERT_TRUE(a->WaitFor(Ev::kConnected));
    ASSERT_TRUE(server->WaitFor(Ev::kConnected, 1));
    bObject = NewClient(b);
    ASSERT_EQ(ConnectPlain(bObject, port), 0);
    ASSERT_TRUE(b->WaitFor(Ev::kConnected));
    ASSERT_TRUE(server->WaitFor(Ev::kConnected, 2));
  }
  // `b` still talks: its message comes back.
  void ExpectBystanderTalks(const std::string& text) {
    size_t before = b->Count(Ev::kText);
    ASSERT_EQ(bObject->sendText(text.c_str(), -1), int(text.size()));
    ASSERT_TRUE(b->WaitFor(Ev::kText, before + 1));
    EXPECT_EQ(b->Of(Ev::kText).back().data, text);
  }
  // Every final Release returns; no report runs once it has, nor follows (up to the last one).
  void ReleaseAll() {
    const std::pair<Recorder*, IObjRef*> objects[] = {{a, aObject}, {b, bObject}, {server, serverObject}};
    for (auto [events, object] : objects) {
      if (!object) continue;
      ExpectReleaseReturns(object, nullptr, "a final Release");
      events->MarkReleased();
      EXPECT_EQ(events->callsInProgress(), 0);
    }
    for (auto [events, object] : objects) EXPECT_EQ(events->lateCalls(), 0);
    aObject = bObject = nullptr;
    serverObject = nullptr;
  }

  SAutoRefPtr<ServerListener> server{new ServerListener(), false};
  SAutoRefPtr<ClientListener> a{new ClientListener(), false};
  SAutoRefPtr<ClientListener> b{new ClientListener(), false};
  KUVO::IWebsocketServer* serverObject = nullptr;
  KUVO::IWebsocketClient* aObject = nullptr;
  KUVO::IWebsocketClient* bObject = nullptr;
  int port = -1;
};

bool IsText(const Event& e, const char* text) { return (e.kind == Ev::kText && e.data == text); }

// The report that throws, the connection it is about ending with a failure report to the listener
// that threw, then its end.
TEST(Faults, AThrowingReportEndsOnlyItsConnection) {
  enum class Thrower { kServer, kClientA };
  struct Row {
    const char* name;
    Thrower thrower;
  } rows[] = {
      {"the server's message report", Thrower::kServer},
      {"the client's message report", Thrower::kClientA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connections c;
    ASSERT_GT(c.port, 0);
    Recorder& thrower = row.thrower == Thrower::kServer ? static_cast<Recorder&>(*c.server) : *c.a;
    thrower.during = [](const Event& e) {
      if (IsText(e, "boom")) throw ws::InjectedFault("boom");
    };
    c.Connect();
    ClearLog();
    // The server reads "boom" from `a`, or `a` reads it back from the echo.
    ASSERT_EQ(c.aObject->sendText("boom", -1), 4);
    ASSERT_TRUE(thrower.WaitFor(Ev::kError));
    std::vector<Event> errors = thrower.Of(Ev::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].data, "internal error: boom");
    EXPECT_EQ(errors[0].connId, row.thrower == Thrower::kServer ? 1 : 0);
    // The connection ends on both sides; only its own ends.
    ASSERT_TRUE(c.a->WaitFor(Ev::kDisconnect));
    ASSERT_TRUE(c.server->WaitFor(Ev::kDisconnect));
    EXPECT_EQ(c.server->Of(Ev::kDisconnect)[0].connId, 1);
    const std::string where = row.thrower == Thrower::kServer
                                  ? "ws server 127.0.0.1:" + std::to_string(c.port) + " connection 1"
                                  : "ws client 127.0.0.1:" + std::to_string(c.port);
    EXPECT_TRUE(WaitLog("3 " + where + ": internal error: boom; connection ended"));
    c.ExpectBystanderTalks("after");
    EXPECT_EQ(c.server->Count(Ev::kDisconnect), 1u);
    EXPECT_EQ(c.b->Count(Ev::kError), 0u);
    c.ReleaseAll();
  }
}

// The last report of a connection throws: the server still counts the connection as ended, so its
// final Release returns.
TEST(Faults, AThrowingEndReportStillEndsTheConnection) {
  Connections c;
  ASSERT_GT(c.port, 0);
  c.server->during = [](const Event& e) {
    if (e.kind == Ev::kDisconnect) throw ws::InjectedFault("boom");
  };
  c.Connect();
  ClearLog();
  ExpectReleaseReturns(c.aObject, nullptr, "a");
  c.a->MarkReleased();
  c.aObject = nullptr;
  ASSERT_TRUE(c.server->WaitFor(Ev::kDisconnect));
  EXPECT_TRUE(
      WaitLog("3 ws server 127.0.0.1:" + std::to_string(c.port) + " connection 1: internal error in a report: boom"));
  c.ExpectBystanderTalks("after");
  c.ReleaseAll();  // the server's waits for its connections to be counted out
}

// Work posted to the network thread runs a piece at a time: a refused connect whose report throws
// (to the network thread's own catch: the refusal has nothing of its own to end) loses none of the
// work posted with it in the same batch (here `b`'s send, posted while the network thread is held
// in `b`'s report, so that both wait for it together).
TEST(Faults, AThrowingPostedReportLosesNoOtherWork) {
  Connections c;
  ASSERT_GT(c.port, 0);
  SAutoRefPtr<ClientListener> refused(new ClientListener(), false);
  refused->during = [](const Event& e) {
    if (e.kind == Ev::kError) throw ws::InjectedFault("boom");
  };
  KUVO::IWebsocketClient* refusedObject = NewClient(refused);
  c.b->during = [&](const Event& e) {
    if (!IsText(e, "first")) return;
    KUVO::SslOptions plain{};
    EXPECT_EQ(refusedObject->connect("", "/", 1, "", plain), -1);  // posts its report
    c.bObject->sendText("second", -1);                             // posted behind it
  };
  c.Connect();
  ClearLog();
  ASSERT_EQ(c.bObject->sendText("first", -1), 5);
  ASSERT_TRUE(refused->WaitFor(Ev::kError));
  ASSERT_TRUE(c.b->WaitFor(Ev::kText, 2));
  EXPECT_EQ(c.b->Of(Ev::kText)[1].data, "second");
  EXPECT_TRUE(WaitLog("3 ws network thread: posted work threw: boom"));
  ExpectReleaseReturns(refusedObject, nullptr, "the refused client");  // waits for its report to end
  refused->MarkReleased();
  EXPECT_EQ(refused->callsInProgress(), 0);
  c.ReleaseAll();
  EXPECT_EQ(refused->lateCalls(), 0);
}

// A log apart from the recorded one, for a user that does not share it.
std::mutex g_apartMutex;
std::vector<std::string> g_apart;

void ApartLog(int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_apartMutex);
  g_apart.push_back(std::to_string(level) + " " + text);
}

size_t Lines(const std::vector<std::string>& log, const std::string& line) {
  return size_t(std::count(log.begin(), log.end(), line));
}

size_t ApartLines(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_apartMutex);
  return Lines(g_apart, line);
}

// A fault that only the network thread catches is logged to every user of the thread, each log
// once: the server, its first user, and `a` and `b` share the recorded log; the client whose
// refusal's report throws has a log apart.
TEST(Faults, TheNetworkThreadsFaultReachesEveryUsersLog) {
  Connections c;
  ASSERT_GT(c.port, 0);
  c.Connect();
  SAutoRefPtr<ClientListener> refused(new ClientListener(), false);
  refused->during = [](const Event& e) {
    if (e.kind == Ev::kError) throw ws::InjectedFault("boom");
  };
  KUVO::IWebsocketClient* refusedObject = NewClient(refused, ApartLog);
  ClearLog();
  KUVO::SslOptions plain{};
  EXPECT_EQ(refusedObject->connect("", "/", 1, "", plain), -1);
  const std::string line = "3 ws network thread: posted work threw: boom";
  EXPECT_TRUE(WaitLog(line));
  EXPECT_TRUE(WaitUntil([&] { return ApartLines(line) > 0; }));
  ExpectReleaseReturns(refusedObject, nullptr, "the refused client");
  refused->MarkReleased();
  c.ReleaseAll();  // the last user's joins the network thread: no line comes after
  EXPECT_EQ(Lines(LogLines(), line), 1u);
  EXPECT_EQ(ApartLines(line), 1u);
}

// Any other exception is a fault nobody expected: a checker build stops on it; the shipped build
// ends the connection as for the injected one.
void ThrowUnexpected() {
  Connections c;
  ASSERT_GT(c.port, 0);
  c.server->during = [](const Event& e) {
    if (IsText(e, "boom")) throw std::runtime_error("unexpected");
  };
  c.Connect();
  ASSERT_EQ(c.aObject->sendText("boom", -1), 4);
  ASSERT_TRUE(c.server->WaitFor(Ev::kError));
  EXPECT_EQ(c.server->Of(Ev::kError)[0].data, "internal error: unexpected");
  ASSERT_TRUE(c.a->WaitFor(Ev::kDisconnect));
  c.ExpectBystanderTalks("after");
  c.ReleaseAll();
}

TEST(Faults, AnUnexpectedThrowStopsACheckerBuild) {
#ifdef WS_ABORT_ON_FAULT
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ThrowUnexpected(), "ws: a handler threw: unexpected; a checker build stops here");
#else
  ThrowUnexpected();
#endif
}

}  // namespace
