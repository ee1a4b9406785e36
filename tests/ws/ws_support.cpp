// Support for the websocket component's tests.
#include "ws_support.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

namespace wstest {

using Clock = std::chrono::steady_clock;

// Checks `done` before each 2 ms sleep and once more after the deadline passes, so a condition
// already true returns true at once and one that turns true during the last sleep is still seen.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

namespace {

// Guards g_log, which the component's threads append to while the test reads or clears it.
std::mutex g_logMutex;
std::vector<std::string> g_log;

// Default log callback for every object made here; each line is stored as "<level> <text>", for
// example level 2 and "closed" give "2 closed".
void LogSink(int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back(std::to_string(level) + " " + text);
}

KUVO::IWebsocket* NewFactory(KUVO::FunWsLog log) {
  // A static local, so the module is looked up once per test program; a failed lookup stays null
  // and every later call reports the failure.
  static FunSCreateInstance create = [] {
    HMODULE lib = LoadLibraryA("ws.so");
    return lib ? reinterpret_cast<FunSCreateInstance>(dlsym(lib, "SCreateInstance")) : nullptr;
  }();
  IObjRef* obj = nullptr;
  if (!create || !create(&obj) || !obj) {
    ADD_FAILURE() << "ws.so could not be loaded or made no factory";
    return nullptr;
  }
  auto* factory = static_cast<KUVO::IWebsocket*>(obj);
  // A null `log` falls back to the shared recorded log.
  factory->setLogCallback(log ? log : LogSink);
  return factory;
}

}  // namespace

std::vector<std::string> LogLines() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_log;
}

void ClearLog() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.clear();
}

bool WaitLog(const std::string& part, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        for (const std::string& line : LogLines())
          if (line.find(part) != std::string::npos) return true;
        return false;
      },
      timeout);
}

namespace {

// One object from a factory of its own; the factory goes at once.
template <class Object, class Listener>
Object* NewObject(Object* (KUVO::IWebsocket::*create)(Listener*), Listener* listener, KUVO::FunWsLog log = nullptr) {
  // The object keeps working after the factory's Release, so callers own only the returned object.
  KUVO::IWebsocket* factory = NewFactory(log);
  if (!factory) return nullptr;
  Object* object = (factory->*create)(listener);
  factory->Release();
  return object;
}

}  // namespace

KUVO::IWebsocketClient* NewClient(KUVO::IConnListener* listener, KUVO::FunWsLog log) {
  return NewObject(&KUVO::IWebsocket::createClient, listener, log);
}

KUVO::IWebsocketServer* NewServer(KUVO::ISvrListener* listener) {
  return NewObject(&KUVO::IWebsocket::createServer, listener);
}

// Returns whatever start returns; the TLS fixture's start passes 1 in the leading SSL option where
// this one passes 0.
int StartPlain(KUVO::IWebsocketServer* server, const char* address) {
  return server->start(0, address, KUVO::StartParams{30, 90, 3}, KUVO::ServerSslOptions{0, "", ""});
}

int ConnectPlain(KUVO::IWebsocketClient* client, int port, const char* path) {
  // Value-initialised, so every SSL option is zero or null.
  KUVO::SslOptions plain{};
  return client->connect("127.0.0.1", path, static_cast<unsigned short>(port), "", plain);
}

// Release runs on its own thread so that a hang inside it cannot block `meanwhile`, which may be
// what lets Release finish.
void ExpectReleaseReturns(IObjRef* object, const std::function<void()>& meanwhile, const std::string& what) {
  std::atomic<bool> returned{false};
  // Written only by the releasing thread and read only after the join.
  long count = -1;
  std::thread releasing([&] {
    count = object->Release();
    returned = true;
  });
  if (meanwhile) meanwhile();
  if (!WaitUntil([&] { return returned.load(); })) {
    fprintf(stderr, "%s: the final Release never returned\n", what.c_str());
    fflush(stderr);
    // The thread cannot be joined while Release hangs, and destroying it unjoined would end the
    // program anyway; _exit skips destructors and stdio flushing, hence the fflush above.
    _exit(1);
  }
  releasing.join();
  // Zero means this Release dropped the last reference.
  EXPECT_EQ(count, 0) << what;
}

// Recorder

void Recorder::Report(Event e, const std::function<void()>& work) {
  // Counted on entry so callInProgress sees a report while its work and `during` still run.
  ++inCall_;
  if (released_) ++late_;
  // Recorded and left however the report's work ends.
  struct Recording {
    Recorder* recorder;
    Event& event;
    // Runs on normal return and when `work` or `during` throws, so every report is recorded and
    // inCall_ always drops back.
    ~Recording() {
      {
        std::lock_guard<std::mutex> lock(recorder->mutex_);
        // The event is moved only here, after `during` has seen it, so waiters see an event only
        // once its work is done.
        recorder->events_.push_back(std::move(event));
      }
      recorder->changed_.notify_all();
      --recorder->inCall_;
    }
  } recording{this, e};
  if (work) work();
  if (during) during(e);
}

// Returns copies taken under the lock, so the caller may use them while reports keep arriving.
std::vector<Event> Recorder::Of(Ev kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Event> found;
  for (const Event& e : events_)
    if (e.kind == kind) found.push_back(e);
  return found;
}

size_t Recorder::Count(Ev kind) { return Of(kind).size(); }

bool Recorder::WaitFor(Ev kind, size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Recounts under the lock on every notify; returns false if fewer than `n` events of `kind`
  // exist when the time-out ends.
  return changed_.wait_for(lock, timeout, [&] {
    size_t count = 0;
    for (const Event& e : events_) count += e.kind == kind;
    return count >= n;
  });
}

// Listeners

void ClientListener::onDataRecv(const void* data, int length, int binary) {
  // Built from the length, not a terminator, so binary data with zero bytes is kept whole; `count`
  // holds the length.
  Report({binary ? Ev::kBinary : Ev::kText, std::string(static_cast<const char*>(data), length), length}, onData);
}

// Reads the count without changing it: the AddRef is undone at once and the count Release returns
// is the one held before the call.
long ClientListener::Refs() {
  AddRef();
  return Release();
}

BOOL ServerListener::onConnected(KUVO::ISvrConnection* conn, const char* peer, const char* target) {
  // Stays FALSE if `decide` or the report's work throws.
  BOOL answer = FALSE;
  Report({Ev::kConnected, "", 0, conn->getId()}, [&] {
    peers.push_back(peer ? peer : "(null)");
    targets.push_back(target ? target : "(null)");
    // `decide`, when set, wins over `accept`.
    answer = decide ? decide(conn) : (accept ? TRUE : FALSE);
    // The extra reference keeps an accepted connection alive until ReleaseConns; since the event
    // is recorded after this work, a test that waited for kConnected finds the connection in Conn.
    if (answer) {
      conn->AddRef();
      std::lock_guard<std::mutex> lock(connMutex_);
      conns_[conn->getId()] = conn;
    }
  });
  return answer;
}

void ServerListener::onConnError(KUVO::ISvrConnection* conn, const char* text) {
  // A failure before any connection exists comes with a null conn and is recorded with id 0.
  Report({Ev::kError, text ? text : "(null)", 0, conn ? conn->getId() : 0});
}

void ServerListener::onDisconnect(KUVO::ISvrConnection* conn) { Report({Ev::kDisconnect, "", 0, conn->getId()}); }

void ServerListener::onDataSent(KUVO::ISvrConnection* conn, int count) {
  Report({Ev::kSent, "", count, conn->getId()});
}

void ServerListener::onDataRecv(KUVO::ISvrConnection* conn, const void* data, int length, int binary) {
  Report({binary ? Ev::kBinary : Ev::kText, std::string(static_cast<const char*>(data), length), length, conn->getId()},
         [&] {
           // The echo is sent before the event is recorded, so once a test sees the data, the echo
           // is already under way.
           if (!echo) return;
           int sent = binary ? conn->sendBinary(data, length) : conn->sendText(static_cast<const char*>(data), length);
           EXPECT_EQ(sent, length);
         });
}

long ServerListener::Refs() {
  AddRef();
  return Release();
}

// Hands back the stored pointer without a new reference; it stays valid only until ReleaseConns.
KUVO::ISvrConnection* ServerListener::Conn(int id) {
  std::lock_guard<std::mutex> lock(connMutex_);
  auto it = conns_.find(id);
  return it == conns_.end() ? nullptr : it->second;
}

void ServerListener::ReleaseConns() {
  std::map<int, KUVO::ISvrConnection*> conns;
  {
    std::lock_guard<std::mutex> lock(connMutex_);
    // The map is emptied under the lock and released outside it, so connMutex_ is not held while
    // Release runs; a second call finds the map empty and releases nothing.
    conns.swap(conns_);
  }
  for (auto& [id, conn] : conns) conn->Release();
}

// Peer

namespace {

Peer::Command PythonPeer(const std::vector<std::string>& args) {
  // The system's interpreter starts fastest; any python3 on the path does.
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  // The interpreter comes first, then the script, then the test's arguments.
  Peer::Command command{{python, WS_PEER_SCRIPT}};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  return command;
}

}  // namespace

Peer::Peer(const std::vector<std::string>& args) : Peer(PythonPeer(args)) {}

Peer::Peer(const Command& command) {
  int out[2];
  // On failure both pid_ and fd_ stay -1, so Line returns "" at once and the destructor does
  // nothing.
  if (pipe(out) != 0) return;
  // A copy, because execvp needs mutable char*; it lives until after the exec.
  std::vector<std::string> all = command.argv;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Only the child's standard output goes into the pipe; its standard error stays the test's.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execvp(argv[0], argv.data());
    // Reached only if the program could not be started; the parent then sees the output end.
    _exit(127);
  }
  // The parent must close the write end, or read would never see the end of the output after the
  // child exits.
  close(out[1]);
  fd_ = out[0];
}

// The child is killed and reaped, so no process outlives the test.
Peer::~Peer() {
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Peer::Line(std::chrono::milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (true) {
    // The newline is dropped; a last line without one is never returned, and an empty line also
    // reads as "".
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    // The wait is the time left, so many partial reads together never exceed `timeout`.
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (fd_ < 0 || left <= 0) return "";
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return "";
    char chunk[4096];
    ssize_t n = read(fd_, chunk, sizeof(chunk));
    // Zero is the end of the output, once every child holding the write end has exited.
    if (n <= 0) return "";
    buffer_.append(chunk, size_t(n));
  }
}

std::string Peer::Until(const std::string& prefix, std::chrono::milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    std::string line = Line(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
    if (line.empty()) return "";
    // Lines that do not start with `prefix` are discarded.
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

std::vector<std::string> Peer::Rest() {
  std::vector<std::string> lines;
  // Each line may wait the full default time-out; it stops at the end of the output, a time-out or
  // an empty line.
  for (std::string line = Line(); !line.empty(); line = Line()) lines.push_back(line);
  return lines;
}

void Peer::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

int Peer::ReadPort() {
  std::string line = Until("PORT ");
  // Skips the five characters of "PORT ": "PORT 40123" gives 40123, and a line with no number
  // gives 0.
  return line.empty() ? -1 : atoi(line.c_str() + 5);
}

// Files

TempDir::TempDir() {
  char tmpl[] = "/tmp/ws_test_XXXXXX";
  // mkdtemp replaces the XXXXXX in place; on failure `path` stays empty.
  if (mkdtemp(tmpl)) path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload never throws from the destructor.
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool WriteSelfSignedCert(const std::string& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    // Version field 2 means an X.509 v3 certificate, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute in the past, so small clock differences do not fail a check made at
    // once, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equals subject, and the same key signs below, which makes the certificate
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, "IP:127.0.0.1"},
                              {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      ok = ok && ext && X509_add_ext(cert, ext, -1);
      // X509_add_ext keeps its own copy, so each extension is freed here, and freeing null does
      // nothing.
      X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  // After any failure above, neither file is opened and `ok` stays false.
  FILE* certFile = ok ? fopen((dir + "/cert.pem").c_str(), "w") : nullptr;
  FILE* keyFile = ok ? fopen((dir + "/key.pem").c_str(), "w") : nullptr;
  ok = certFile && keyFile && PEM_write_X509(certFile, cert) &&
       PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (certFile) fclose(certFile);
  if (keyFile) fclose(keyFile);
  // Both free calls accept null, so this runs however far the steps above got.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace wstest
