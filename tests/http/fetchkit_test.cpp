// The HTTP client component against a server on 127.0.0.1.
#include <dirent.h>
#include <gtest/gtest.h>
#include <kuvo4/kuvo4.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_http_server.h"
#include "wait_until.h"

// Creates the HTTP client object; SetUp casts the object it returns to IHttpClient.
extern "C" BOOL SCreateInstance(IObjRef** ppObj);

using namespace KUVO;

namespace {

// One call of the download callback, with the figures it was given.
struct Report {
  DownloadState state;
  unsigned long total, now;
};

// Records every report in order and forwards the byte count to onReport when one is set. It
// returns FALSE once a report reaches the state in stopAt, which the tests below use to cancel a
// transfer; -1 matches no state.
class Recorder : public TObjRefImpl<IHttpCallback> {
 public:
  BOOL OnDownloadCallback(DownloadState state, unsigned long total, unsigned long now) override {
    reports.push_back({state, total, now});
    if (onReport) onReport(now);
    if (stopAt >= 0 && state == (DownloadState)stopAt) return FALSE;
    return TRUE;
  }
  // AddRef followed by Release leaves the count unchanged and returns it, so this reads the
  // current reference count.
  long refs() {
    AddRef();
    return Release();
  }
  int stopAt = -1;
  std::vector<Report> reports;
  std::function<void(unsigned long now)> onReport;
};

class FetchKit : public ::testing::Test {
 protected:
  // Each test gets a started server, a new client and its own temporary folder for downloads.
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    IObjRef* obj = nullptr;
    ASSERT_TRUE(SCreateInstance(&obj));
    client = static_cast<IHttpClient*>(obj);
    dir = temp.path();
  }
  void TearDown() override {
    if (client) client->Release();
    server.Stop();
  }
  // Builds the result from the body's length, so bytes after an embedded zero are kept; ok
  // receives what Request returned, which is 1 for an answered request in the tests below.
  std::string Get(const std::string& path, RequestType type = REQ_GET, const char* body = nullptr,
                  const char* type2 = nullptr, int* ok = nullptr) {
    SStringA out;
    int r = client->Request(&out, server.Url(path).c_str(), type, body, type2);
    if (ok) *ok = r;
    return std::string(out.c_str(), out.GetLength());
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Lists the names in the download folder, skipping those that start with '.', which leaves out .
  // and ..; the tests compare the result with the one expected file, to show that no other file
  // stayed behind.
  std::vector<std::string> DirEntries() {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
  }

  testhttp::Server server;
  IHttpClient* client = nullptr;
  testsupport::TempDir temp{"fetchkit"};
  std::string dir;
};

TEST_F(FetchKit, GetSendsHeadersKeptAcrossRequestsLastValueWins) {
  client->SetHeader("X-One", "1");
  client->SetHeader("X-Two", "first");
  client->SetHeader("X-Two", "second");
  client->SetHeader("X-Bad", "a\r\nInjected: 1");  // refused: would add a header line
  int ok = 0;
  std::string body = Get("/echo", REQ_GET, nullptr, nullptr, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(client->GetHttpCode(), 200);
  EXPECT_EQ(client->GetErrorCode(), ERR_NONE);
  EXPECT_NE(body.find("method=GET\n"), std::string::npos) << body;
  EXPECT_NE(body.find("h:x-one=1\n"), std::string::npos) << body;
  EXPECT_NE(body.find("h:x-two=second\n"), std::string::npos) << body;
  // Neither the replaced value nor the refused header reaches the server.
  EXPECT_EQ(body.find("first"), std::string::npos) << body;
  EXPECT_EQ(body.find("injected"), std::string::npos) << body;

  // Still there on the next request; an empty value drops the header; ClearHeaders drops all.
  client->SetHeader("X-One", "");
  body = Get("/echo");
  EXPECT_EQ(body.find("h:x-one="), std::string::npos) << body;
  EXPECT_NE(body.find("h:x-two=second\n"), std::string::npos) << body;
  client->ClearHeaders();
  body = Get("/echo");
  EXPECT_EQ(body.find("h:x-two="), std::string::npos) << body;
}

TEST_F(FetchKit, PostSendsBodyAndContentType) {
  // The body's two-byte UTF-8 sequence must arrive unchanged, and the echo shows the content type
  // given as the last argument.
  std::string body = Get("/echo", REQ_POST, "a=1&b=\xc3\xa9", "application/x-www-form-urlencoded");
  EXPECT_NE(body.find("method=POST\nbody=a=1&b=\xc3\xa9\n"), std::string::npos) << body;
  EXPECT_NE(body.find("h:content-type=application/x-www-form-urlencoded\n"), std::string::npos) << body;
  // No body at all is an empty post.
  body = Get("/echo", REQ_POST);
  EXPECT_NE(body.find("method=POST\nbody=\n"), std::string::npos) << body;
  EXPECT_NE(body.find("h:content-length=0\n"), std::string::npos) << body;
}

// Error statuses still count as answered requests, with ok 1. The redirect has no fixed body: it
// ends on the echo page, so its GET line is checked instead.
TEST_F(FetchKit, StatusCodesAndRedirects) {
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/status/200", 200, "status 200"},
      {"/status/404", 404, "status 404"},
      {"/status/500", 500, "status 500"},
      {"/redirect", 200, nullptr},
  };
  for (const Case& c : cases) {
    int ok = 0;
    std::string body = Get(c.path, REQ_GET, nullptr, nullptr, &ok);
    EXPECT_EQ(ok, 1) << c.path;
    EXPECT_EQ(client->GetHttpCode(), c.status) << c.path;
    if (c.body)
      EXPECT_EQ(body, c.body);
    else
      EXPECT_NE(body.find("method=GET"), std::string::npos) << body;
  }
}

TEST_F(FetchKit, FailuresCarryTheirErrorCode) {
  client->SetTimeout(60000, 60000, 300);  // only the silent answer may run out
  // A port with no listener, so the connection is refused.
  std::string refused = "http://127.0.0.1:" + std::to_string(testhttp::UnusedPort()) + "/echo";
  struct Case {
    std::string url;
    HttpError error;
  } cases[] = {
      {server.Url("/slow"), ERR_TIMEOUT}, {refused, ERR_CONNECT}, {"ftp://127.0.0.1/x", ERR_URL}, {"", ERR_URL},
      {"not a url at all", ERR_URL},
  };
  for (const Case& c : cases) {
    // out starts out non-empty, so a failed request must empty it rather than leave the old text.
    SStringA out("stale");
    EXPECT_EQ(client->Request(&out, c.url.c_str(), REQ_GET, nullptr, nullptr), 0) << c.url;
    EXPECT_EQ(client->GetErrorCode(), c.error) << c.url;
    EXPECT_EQ(client->GetHttpCode(), 0) << c.url;
    EXPECT_TRUE(out.IsEmpty()) << c.url;
  }
  // A success afterwards clears the error.
  EXPECT_EQ(Get("/status/200"), "status 200");
  EXPECT_EQ(client->GetErrorCode(), ERR_NONE);
}

TEST_F(FetchKit, DownloadReportsProgressInOrder) {
  Recorder* rec = new Recorder();
  client->SetDownloadCallback(rec);
  // The server sends each piece once the client has reported the bytes before it, so the client
  // sees the transfer advance however the threads are scheduled.
  std::mutex lock;
  std::condition_variable reported;
  unsigned long got = 0;
  bool stalled = false;
  rec->onReport = [&](unsigned long now) {
    std::lock_guard<std::mutex> guard(lock);
    got = now;
    reported.notify_all();
  };
  // Before sending each piece, the server waits until the client has reported at least the bytes
  // sent so far. A wait longer than kHangLimit marks the run as stalled instead of blocking
  // forever.
  server.PaceDrip([&](size_t sent) {
    std::unique_lock<std::mutex> guard(lock);
    if (!reported.wait_for(guard, testsupport::kHangLimit, [&] { return got >= sent; })) stalled = true;
  });
  const size_t n = 200000;
  std::string path = dir + "/out.bin";
  ASSERT_EQ(client->DownloadFile(server.Url("/drip/" + std::to_string(n)).c_str(), path.c_str()), 1);
  EXPECT_FALSE(stalled) << "the client reported no progress";
  std::string data = ReadFile(path);
  ASSERT_EQ(data.size(), n);
  // Samples every 4093rd byte against the server's pattern rather than checking all 200000.
  for (size_t i = 0; i < n; i += 4093) ASSERT_EQ(data[i], testhttp::PatternByte(i)) << i;
  // Only the target file is left, with no partial or temporary file beside it.
  EXPECT_EQ(DirEntries(), std::vector<std::string>{"out.bin"});

  // Connecting (repeated while no byte came), then downloading with growing figures, then done.
  const std::vector<Report>& r = rec->reports;
  size_t i = 0;
  while (i < r.size() && r[i].state == DS_CONNECT) i++;
  EXPECT_GE(i, 1u);
  size_t firstDownloading = i;
  unsigned long last = 0;
  // Every report but the last must be a download report with the full size and a byte count that
  // never falls; the last must be DS_FINISHED with all n bytes.
  for (; i + 1 < r.size(); i++) {
    EXPECT_EQ(r[i].state, DS_DOWNLOADING) << i;
    EXPECT_EQ(r[i].total, n);
    EXPECT_GE(r[i].now, last);
    last = r[i].now;
  }
  EXPECT_GT(i, firstDownloading) << "no report while downloading";
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back().state, DS_FINISHED);
  EXPECT_EQ(r.back().now, n);
  // The client counts the callback it holds, and gives it back when it is replaced.
  EXPECT_EQ(rec->refs(), 2);
  client->SetDownloadCallback(nullptr);
  EXPECT_EQ(rec->refs(), 1);
  rec->Release();
}

TEST_F(FetchKit, StoppedOrFailedDownloadLeavesTheExistingFileAlone) {
  std::string path = dir + "/keep.txt";
  { std::ofstream(path) << "precious"; }
  struct Case {
    std::string path;
    int stopAt;
    HttpError error;
  } cases[] = {
      {"/hold/2000000", DS_DOWNLOADING, ERR_CANCEL},  // stopped by the callback mid-transfer
      {"/echo", DS_CONNECT, ERR_CANCEL},              // stopped before it started
      {"/status/404", -1, ERR_RECV},                  // an error page is no download
  };
  // Each case must return 0 with its error code, leave the old file's content and no other file,
  // and end its reports on DS_CANCELED for a cancel or on DS_FAILED otherwise.
  for (const Case& c : cases) {
    Recorder* rec = new Recorder();
    rec->stopAt = c.stopAt;
    client->SetDownloadCallback(rec);
    EXPECT_EQ(client->DownloadFile(server.Url(c.path).c_str(), path.c_str()), 0) << c.path;
    EXPECT_EQ(client->GetErrorCode(), c.error) << c.path;
    EXPECT_EQ(ReadFile(path), "precious") << c.path;
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"keep.txt"}) << c.path;
    ASSERT_FALSE(rec->reports.empty());
    EXPECT_EQ(rec->reports.back().state, c.error == ERR_CANCEL ? DS_CANCELED : DS_FAILED) << c.path;
    client->SetDownloadCallback(nullptr);
    rec->Release();
  }
  // A folder that does not exist cannot take the file.
  EXPECT_EQ(client->DownloadFile(server.Url("/bytes/10").c_str(), (dir + "/no/such/file").c_str()), 0);
  EXPECT_EQ(client->GetErrorCode(), ERR_FILE);
}

// Five requests over one connection: the client reuses its connection rather than opening one per
// request.
TEST_F(FetchKit, KeepsItsConnectionAcrossRequests) {
  for (int i = 0; i < 5; i++) EXPECT_EQ(Get("/status/200"), "status 200");
  EXPECT_EQ(server.requests(), 5);
  EXPECT_EQ(server.connections(), 1);
}

// An HTTPS server with a self-signed certificate: the client refuses it, as it verifies peers.
TEST_F(FetchKit, UntrustedCertificateIsRefused) {
  // Makes a certificate valid for one day with the openssl command line; without that tool the
  // test is skipped.
  std::string gen = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + dir +
                    "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
  if (system(gen.c_str()) != 0) GTEST_SKIP() << "openssl is not available";
  // A Python HTTPS server on a free port, which prints the port it got on its first output line
  // and then serves until it is killed.
  const char* serve =
      "import http.server, ssl, sys\n"
      "class H(http.server.BaseHTTPRequestHandler):\n"
      "    def do_GET(self):\n"
      "        self.send_response(200); self.send_header('Content-Length', '2'); self.end_headers(); "
      "self.wfile.write(b'ok')\n"
      "    def log_message(self, *a): pass\n"
      "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
      "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(sys.argv[1], sys.argv[2])\n"
      "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
      "print(s.server_address[1], flush=True)\n"
      "s.serve_forever()\n";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  // The child sends its standard output into the pipe and becomes the Python server; exit code 127
  // marks a failed exec.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execlp("python3", "python3", "-c", serve, cert.c_str(), key.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  char buf[32] = {0};
  // The first read holds the printed port. If nothing was read, the port is 0 and the request is
  // left out.
  ssize_t n = read(out[0], buf, sizeof(buf) - 1);
  close(out[0]);
  int port = n > 0 ? atoi(buf) : 0;
  if (port > 0) {
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    SStringA body;
    EXPECT_EQ(client->Request(&body, url.c_str(), REQ_GET, nullptr, nullptr), 0);
    EXPECT_EQ(client->GetErrorCode(), ERR_CONNECT);
    EXPECT_TRUE(body.IsEmpty());
  }
  // The server is stopped and reaped whichever way the test went, before the skip for a server
  // that never started.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (port <= 0) GTEST_SKIP() << "python3 could not start an HTTPS server";
}

}  // namespace
