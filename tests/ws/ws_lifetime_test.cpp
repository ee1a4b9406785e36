// The final Release and quit: no report runs or follows once the final Release returns, open
// connections are closed, and neither waits for a listener call that waits for the caller.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ws_support.h"

using namespace wstest;
using KUVO::SAutoRefPtr;
using namespace std::chrono_literals;

namespace {

// The library's threads: it names its network and accept threads, and the threads that the network
// thread starts (for host-name lookups) inherit its name.
int LibraryThreads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string line;
      if (std::getline(comm, line) && (line == "ws-network" || line == "ws-accept")) n++;
    }
    closedir(d);
  }
  return n;
}

TEST(Lifetime, ServerReleaseWithOpenConnections) {
  SAutoRefPtr<ServerListener> serverEvents(new ServerListener(), false);
  serverEvents->echo = true;
  KUVO::IWebsocketServer* server = NewServer(serverEvents);
  int port = StartPlain(server);
  ASSERT_GT(port, 0);
  std::vector<SAutoRefPtr<ClientListener>> events;
  std::vector<SAutoRefPtr<KUVO::IWebsocketClient>> clients;
  for (int i = 0; i < 5; i++) {
    events.emplace_back(new ClientListener(), false);
    clients.emplace_back(NewClient(events.back()), false);
    ASSERT_EQ(ConnectPlain(clients.back(), port), 0);
  }
  for (auto& e : events) ASSERT_TRUE(e->WaitFor(Ev::kConnected));
  // Keep traffic flowing while the server goes.
  for (auto& c : clients) c->sendText("ping", -1);
  ClearLog();
  // Reports may still run while the final Release works; none runs or follows once it returns.
  EXPECT_EQ(server->Release(), 0);
  serverEvents->MarkReleased();
  EXPECT_EQ(serverEvents->callsInProgress(), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(serverEvents->lateCalls(), 0);
  EXPECT_EQ(serverEvents->Refs(), 1);
  for (auto& e : events) EXPECT_TRUE(e->WaitFor(Ev::kDisconnect));
  EXPECT_TRUE(WaitLog("closed, code 1001"));
  // A connection its user kept outlives the server, answering as closed.
  KUVO::ISvrConnection* kept = serverEvents->Conn(1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->isValid(), 0);
  EXPECT_EQ(kept->sendText("after", -1), -1);
  kept->close("after");
  serverEvents->ReleaseConns();
}

TEST(Lifetime, ClientReleaseWaitsForTheReportInProgress) {
  SAutoRefPtr<ServerListener> serverEvents(new ServerListener(), false);
  serverEvents->echo = true;
  SAutoRefPtr<KUVO::IWebsocketServer> server(NewServer(serverEvents), false);
  int port = StartPlain(server);
  SAutoRefPtr<ClientListener> events(new ClientListener(), false);
  std::atomic<bool> inReport{false};
  events->onData = [&] {
    inReport = true;
    std::this_thread::sleep_for(200ms);
    inReport = false;
  };
  KUVO::IWebsocketClient* client = NewClient(events);
  ASSERT_EQ(ConnectPlain(client, port), 0);
  ASSERT_TRUE(events->WaitFor(Ev::kConnected));
  for (int i = 0; i < 3; i++) client->sendText("slow", -1);
  ASSERT_TRUE(WaitUntil([&] { return inReport.load(); }));
  events->MarkReleased();
  EXPECT_EQ(client->Release(), 0);
  EXPECT_FALSE(inReport);  // the report that ran has ended
  EXPECT_EQ(events->callsInProgress(), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(events->lateCalls(), 0);
  EXPECT_EQ(events->Refs(), 1);
}

// The accept report waits for "the script thread" (this test's thread), as the module's does.
// quit returns without waiting for it; the final Release follows once the waiting accept was
// refused, as the module does before it releases.
TEST(Lifetime, QuitAndReleaseWhileAnAcceptWaits) {
  SAutoRefPtr<ServerListener> serverEvents(new ServerListener(), false);
  std::mutex mutex;
  std::condition_variable answered;
  bool refuseAll = false, waiting = false;
  serverEvents->decide = [&](KUVO::ISvrConnection*) {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    answered.wait(lock, [&] { return refuseAll; });
    waiting = false;
    return TRUE;  // an answer that comes after quit is refused by the component anyway
  };
  KUVO::IWebsocketServer* server = NewServer(serverEvents);
  int port = StartPlain(server);
  SAutoRefPtr<ClientListener> events(new ClientListener(), false);
  SAutoRefPtr<KUVO::IWebsocketClient> client(NewClient(events), false);
  ASSERT_EQ(ConnectPlain(client, port), 0);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
  }));
  // Were quit to wait for the accept, it would never return: the accept waits for what follows.
  server->quit();
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(waiting);  // quit did not wait for the accept
    refuseAll = true;
  }
  answered.notify_all();
  ASSERT_TRUE(events->WaitFor(Ev::kError));
  EXPECT_EQ(events->Count(Ev::kConnected), 0u);
  serverEvents->MarkReleased();
  EXPECT_EQ(server->Release(), 0);
  EXPECT_EQ(serverEvents->lateCalls(), 0);
  EXPECT_EQ(serverEvents->Refs(), 1);
}

TEST(Lifetime, ReleaseWhileConnectingAndUnstarted) {
  // A client released before its connect completed, one never connected, a server never started.
  SAutoRefPtr<ServerListener> serverEvents(new ServerListener(), false);
  SAutoRefPtr<KUVO::IWebsocketServer> server(NewServer(serverEvents), false);
  int port = StartPlain(server);
  for (int i = 0; i < 20; i++) {
    SAutoRefPtr<ClientListener> events(new ClientListener(), false);
    KUVO::IWebsocketClient* client = NewClient(events);
    if (i % 2) ConnectPlain(client, port);
    events->MarkReleased();
    EXPECT_EQ(client->Release(), 0);
    EXPECT_EQ(events->lateCalls(), 0);
    EXPECT_EQ(events->Refs(), 1);
  }
  SAutoRefPtr<KUVO::IWebsocketServer> idle(NewServer(serverEvents), false);
  EXPECT_EQ(idle->isRunning(), 0);
  idle->quit();
}

// Clients and servers share one network thread: more of them start no more threads, one that goes
// leaves the others working, and the last one's final Release ends every thread of the library.
TEST(Lifetime, OneNetworkThreadEndsWithTheLastObject) {
  ASSERT_EQ(LibraryThreads(), 0);
  SAutoRefPtr<ServerListener> serverEvents(new ServerListener(), false);
  serverEvents->echo = true;
  KUVO::IWebsocketServer* server = NewServer(serverEvents);
  int port = StartPlain(server);
  ASSERT_GT(port, 0);
  std::vector<SAutoRefPtr<ClientListener>> events;
  std::vector<KUVO::IWebsocketClient*> clients;
  auto addClient = [&] {
    events.emplace_back(new ClientListener(), false);
    clients.push_back(NewClient(events.back()));
    ASSERT_EQ(ConnectPlain(clients.back(), port), 0);
    ASSERT_TRUE(events.back()->WaitFor(Ev::kConnected));
  };
  addClient();
  const int withOne = LibraryThreads();
  for (int i = 0; i < 4; i++) addClient();
  EXPECT_EQ(LibraryThreads(), withOne);

  // The first client goes while the others talk.
  for (size_t i = 1; i < clients.size(); i++) clients[i]->sendText("before", -1);
  // Reports may still run while a final Release works (the echo's data-sent reports can come
  // after the peer has the data); none runs or follows once it returns.
  EXPECT_EQ(clients[0]->Release(), 0);
  events[0]->MarkReleased();
  EXPECT_EQ(events[0]->callsInProgress(), 0);
  for (size_t i = 1; i < clients.size(); i++) {
    ASSERT_TRUE(events[i]->WaitFor(Ev::kText, 1));
    clients[i]->sendText("after", -1);
    ASSERT_TRUE(events[i]->WaitFor(Ev::kText, 2));
    EXPECT_EQ(events[i]->Of(Ev::kText)[1].data, "after");
  }

  EXPECT_EQ(server->Release(), 0);
  serverEvents->MarkReleased();
  EXPECT_EQ(serverEvents->callsInProgress(), 0);
  for (size_t i = 1; i < clients.size(); i++) {
    EXPECT_TRUE(events[i]->WaitFor(Ev::kDisconnect));
    EXPECT_EQ(clients[i]->Release(), 0);
    events[i]->MarkReleased();
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(serverEvents->lateCalls(), 0);
  for (auto& e : events) EXPECT_EQ(e->lateCalls(), 0);
  // The last final Release joined the network thread; the system lists a joined thread until it has
  // left the process, a moment later.
  EXPECT_TRUE(WaitUntil([&] { return LibraryThreads() == 0; })) << LibraryThreads() << " threads left";
}

}  // namespace
