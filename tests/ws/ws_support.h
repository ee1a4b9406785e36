// Support for the websocket component's tests: the component loaded by name as its user loads it,
// recording listeners, the Python peer as a child process and a self-signed certificate.
#pragma once
#include <gtest/gtest.h>
#include <kuvo4/IWebsocket.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wstest {

// How long a test waits for an event: only a hang takes that long.
constexpr std::chrono::milliseconds kWait{60000};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWait);

// The component's log lines, from every object, as "<level> <text>".
std::vector<std::string> LogLines();
void ClearLog();
bool WaitLog(const std::string& part, std::chrono::milliseconds timeout = kWait);

// Objects of ws.so, each from a factory of its own that is released at once, as the module does.
// `log` replaces the recorded log (LogLines) as the object's.
KUVO::IWebsocketClient* NewClient(KUVO::IConnListener* listener, KUVO::FunWsLog log = nullptr);
KUVO::IWebsocketServer* NewServer(KUVO::ISvrListener* listener);
// A plain server on 127.0.0.1 and a free port; returns the port (-1 on failure).
int StartPlain(KUVO::IWebsocketServer* server, const char* address = nullptr);
// Connects a client to 127.0.0.1:port over plain TCP.
int ConnectPlain(KUVO::IWebsocketClient* client, int port, const char* path = "/");
// The final Release of `object` on a thread of its own, while `meanwhile` runs here. A Release
// that never returns cannot be undone: the test program ends, failing.
void ExpectReleaseReturns(IObjRef* object, const std::function<void()>& meanwhile, const std::string& what);

enum class Ev { kConnected, kError, kDisconnect, kSent, kText, kBinary };
struct Event {
  Ev kind;
  std::string data;
  int count = 0;
  int connId = 0;  // server reports: the connection's id, 0 for none
};

// What both listeners share: the reports in order, waits, and reports counted after the test
// declared the reporting object released.
class Recorder {
 public:
  std::vector<Event> Of(Ev kind);
  size_t Count(Ev kind);
  bool WaitFor(Ev kind, size_t n = 1, std::chrono::milliseconds timeout = kWait);
  void MarkReleased() { released_ = true; }
  int lateCalls() const { return late_; }
  int callsInProgress() const { return inCall_; }

  // Runs inside every report, on the component's thread, after the report's own work; it may throw
  // (the report is recorded all the same). Set it before the reporting object starts.
  std::function<void(const Event&)> during;

 protected:
  // Every report goes through here; `work` runs inside the report, before it is recorded.
  void Report(Event e, const std::function<void()>& work = nullptr);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::atomic<bool> released_{false};
  std::atomic<int> late_{0};
  std::atomic<int> inCall_{0};
};

class ClientListener : public KUVO::TObjRefImpl<KUVO::IConnListener>, public Recorder {
 public:
  void onConnected() override { Report({Ev::kConnected}); }
  void onConnError(const char* text) override { Report({Ev::kError, text ? text : "(null)"}); }
  void onDisconnect() override { Report({Ev::kDisconnect}); }
  void onDataSent(int count) override { Report({Ev::kSent, "", count}); }
  void onDataRecv(const void* data, int length, int binary) override;
  long Refs();
  // Runs inside every data report, on the component's thread.
  std::function<void()> onData;
};

class ServerListener : public KUVO::TObjRefImpl<KUVO::ISvrListener>, public Recorder {
 public:
  ~ServerListener() override { ReleaseConns(); }
  BOOL onConnected(KUVO::ISvrConnection* conn, const char* peer, const char* target) override;
  void onConnError(KUVO::ISvrConnection* conn, const char* text) override;
  void onDisconnect(KUVO::ISvrConnection* conn) override;
  void onDataSent(KUVO::ISvrConnection* conn, int count) override;
  void onDataRecv(KUVO::ISvrConnection* conn, const void* data, int length, int binary) override;
  long Refs();

  // The connection accepted with this id (kept with a reference of its own), or null.
  KUVO::ISvrConnection* Conn(int id);
  void ReleaseConns();

  std::atomic<bool> accept{true};
  std::atomic<bool> echo{false};
  // Replaces `accept` when set; runs on the component's accept thread.
  std::function<BOOL(KUVO::ISvrConnection*)> decide;
  std::vector<std::string> peers, targets;  // of every onConnected, in order

 private:
  std::mutex connMutex_;
  std::map<int, KUVO::ISvrConnection*> conns_;
};

// A peer as a child process whose output is read line by line: the Python peer (tests/ws/ws_peer.py)
// with `args`, or any `command` (its program first).
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args);
  struct Command {
    std::vector<std::string> argv;
  };
  explicit Peer(const Command& command);
  ~Peer();
  // The next line, "" at the end of the output or after the time-out.
  std::string Line(std::chrono::milliseconds timeout = kWait);
  // Lines up to and including the first that starts with `prefix`; that line, or "".
  std::string Until(const std::string& prefix, std::chrono::milliseconds timeout = kWait);
  // Every line up to the end of the output.
  std::vector<std::string> Rest();
  int ReadPort();
  // Sends `sig` to the peer's process.
  void Signal(int sig);

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

// A folder removed with everything in it at the end of the test.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

// Writes <dir>/cert.pem and <dir>/key.pem: a self-signed certificate for the address 127.0.0.1.
bool WriteSelfSignedCert(const std::string& dir);

}  // namespace wstest
