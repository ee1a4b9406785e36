// HTTP requests and archive extraction from script, against the same work done directly.
//
//   bench_http_extract [--requests N] [--rounds R] [--extract-mb MB] [--extract-files F] [--skip-http]
//                      [--skip-extract]
//
// HTTP: N small GETs to a server on 127.0.0.1 (a process of its own), one at a time and 16 in flight, through
// HttpRequest on the worker task loop (callbacks back on the script thread) against libcurl making the same two thread
// hops; the pairs alternate over R rounds and print min, median and the ratio of medians. Extraction: a generated zip
// of about MB megabytes in F files, unpacked by SZipExtractor against `unzip` and `bsdtar` on the same archive. Prints
// each time and the ratios.
#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "harness.h"
#include "test_http_server.h"

namespace {

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// The anchor: the same GETs over libcurl with the two thread hops a script request makes. The
// requesting thread hands each request to one worker thread, which runs it on the handle of its
// slot and wakes the requester with the result; `inflight` slots are kept busy.
double CurlHops(const std::string& url, int n, int inflight) {
  std::vector<CURL*> handles;
  for (int i = 0; i < inflight; i++) {
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    handles.push_back(h);
  }
  std::mutex m;
  std::condition_variable workReady, resultReady;
  std::deque<int> work, results;
  bool stop = false;
  std::thread worker([&] {
    for (;;) {
      int slot;
      {
        std::unique_lock<std::mutex> lock(m);
        workReady.wait(lock, [&] { return stop || !work.empty(); });
        if (work.empty()) return;
        slot = work.front();
        work.pop_front();
      }
      if (curl_easy_perform(handles[slot]) != CURLE_OK) fprintf(stderr, "curl request failed\n");
      {
        std::lock_guard<std::mutex> lock(m);
        results.push_back(slot);
      }
      resultReady.notify_one();
    }
  });
  Clock::time_point t0 = Clock::now();
  int started = 0, done = 0;
  {
    std::lock_guard<std::mutex> lock(m);
    for (; started < inflight && started < n; started++) work.push_back(started);
  }
  workReady.notify_one();
  while (done < n) {
    int slot;
    {
      std::unique_lock<std::mutex> lock(m);
      resultReady.wait(lock, [&] { return !results.empty(); });
      slot = results.front();
      results.pop_front();
    }
    done++;
    if (started < n) {
      started++;
      {
        std::lock_guard<std::mutex> lock(m);
        work.push_back(slot);
      }
      workReady.notify_one();
    }
  }
  double s = Seconds(t0);
  {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
  }
  workReady.notify_one();
  worker.join();
  for (CURL* h : handles) curl_easy_cleanup(h);
  return s;
}

// The script prints "ELAPSED <ms>" measured around its own work.
double ScriptElapsed(const e2e::RunResult& r) {
  for (const std::string& l : e2e::RunResult::Lines(r.err + r.out, "qjs[2] ELAPSED "))
    return atof(l.c_str() + strlen("qjs[2] ELAPSED ")) / 1000.0;
  fprintf(stderr, "script failed (exit %d):\n%s\n", r.exitCode, r.err.c_str());
  return -1;
}

// n GETs through HttpRequest on the worker task loop, `inflight` requests at a time, each one
// started again from its own response until n have been started.
std::string HttpScript(const std::string& url, int n, int inflight) {
  return e2e::MainScript(
      "const app = k.GetApp();\n"
      "const n = " +
      std::to_string(n) + ", inflight = " + std::to_string(inflight) +
      ";\n"
      "let started = 0, done = 0, t0 = 0;\n"
      "const reqs = [];\n"
      "for (let i = 0; i < inflight && i < n; i++) {\n"
      "  const r = new k.HttpRequest('" +
      url +
      "', 'get');\n"
      "  r.onResp = function () {\n"
      "    if (++done === n) { print('ELAPSED ' + (Date.now() - t0)); app.Quit(0); }\n"
      "    else if (started < n) { started++; r.Execute(); }\n"
      "  };\n"
      "  r.onError = function (op, e) { print('ERROR ' + e); app.Quit(1); };\n"
      "  reqs.push(r);\n"
      "}\n"
      "t0 = Date.now();  // the client component is loaded: only the requests count\n"
      "for (const r of reqs) { started++; r.Execute(); }\n"
      "return app.Run(0);\n");
}

// The server runs in a process of its own, so that both sides reach it across processes alike
// (in the benchmark's process it would share an address space with the anchor only). The child
// writes its port to a pipe and serves until the pipe closes.
class ServerProcess {
 public:
  bool Start() {
    int toParent[2], fromParent[2];
    if (pipe2(toParent, O_CLOEXEC) != 0 || pipe2(fromParent, O_CLOEXEC) != 0) return false;
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      close(toParent[0]);
      close(fromParent[1]);
      testhttp::Server server;
      int port = server.Start() ? server.port() : 0;
      if (write(toParent[1], &port, sizeof port) != (ssize_t)sizeof port) _exit(1);
      char c;
      while (read(fromParent[0], &c, 1) > 0) {
      }
      server.Stop();
      _exit(0);
    }
    close(toParent[1]);
    close(fromParent[0]);
    m_keepAlive = fromParent[1];
    bool ok = read(toParent[0], &m_port, sizeof m_port) == (ssize_t)sizeof m_port && m_port > 0;
    close(toParent[0]);
    return ok;
  }
  ~ServerProcess() {
    if (m_pid <= 0) return;
    close(m_keepAlive);
    waitpid(m_pid, nullptr, 0);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  pid_t m_pid = -1;
  int m_keepAlive = -1;
  int m_port = 0;
};

void BenchHttp(int n, int rounds) {
  ServerProcess server;
  if (!server.Start()) {
    fprintf(stderr, "server failed\n");
    return;
  }
  std::string url = server.Url("/status/200");
  e2e::Install inst;
  for (int inflight : {1, 16}) {
    e2e::WriteFile(inst.work() + "/main.js", HttpScript(url, n, inflight));
    bench::Samples ours, anchor;
    for (int i = 0; i < rounds; i++) {
      ours.Add(ScriptElapsed(inst.Run({inst.work()})));
      anchor.Add(CurlHops(url, n, inflight));
    }
    char what[160];
    snprintf(what, sizeof what, "http: %d GETs to 127.0.0.1, %d in flight", n, inflight);
    bench::PrintPair(what, "us per request", 1e6 / n, "HttpRequest on the worker task loop", ours,
                     "libcurl, worker thread + wake-up", anchor);
  }
}

void MakeArchive(const std::string& path, long totalBytes, int files) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, path.c_str());
  std::mt19937 rng(42);
  long per = totalBytes / files;
  std::string data((size_t)per, '\0');
  for (int i = 0; i < files; i++) {
    // Half text-like, half random: compressible but not trivially.
    for (size_t j = 0; j < data.size(); j++) data[j] = j % 2 ? char('a' + rng() % 16) : char(rng());
    archive_entry* e = archive_entry_new();
    std::string name = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".bin";
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, per);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

double RunCommand(const std::string& cmd) {
  Clock::time_point t0 = Clock::now();
  if (system(cmd.c_str()) != 0) fprintf(stderr, "failed: %s\n", cmd.c_str());
  return Seconds(t0);
}

void BenchExtract(int mb, int files) {
  e2e::Install inst;
  const std::string w = inst.work();
  MakeArchive(w + "/big.zip", (long)mb * 1024 * 1024, files);
  e2e::WriteFile(w + "/main.js",
                 e2e::MainScript("const app = k.GetApp();\n"
                                 "const z = new k.SZipExtractor();\n"
                                 "if (!z.Open(0, '" +
                                 w +
                                 "/big.zip', null)) { print('ERROR open'); return 1; }\n"
                                 "let t0 = Date.now();\n"
                                 "z.onMsg = function (st, a) { if (st === 2) { print('ELAPSED ' + (Date.now() - t0)); "
                                 "if (!a) print('ERROR extract'); app.Quit(0); } };\n"
                                 "z.ExtractTo('" +
                                 w +
                                 "/out-script');\n"
                                 "return app.Run(0);\n"));
  double viaScript = ScriptElapsed(inst.Run({w}));
  double unzipS = RunCommand("unzip -q -o '" + w + "/big.zip' -d '" + w + "/out-unzip'");
  double bsdtarS =
      RunCommand("mkdir -p '" + w + "/out-bsdtar' && bsdtar -xf '" + w + "/big.zip' -C '" + w + "/out-bsdtar'");
  printf(
      "extract: %d MB in %d files  SZipExtractor %.3f s  unzip %.3f s  bsdtar %.3f s  ratio vs unzip %.2f  vs bsdtar "
      "%.2f\n",
      mb, files, viaScript, unzipS, bsdtarS, viaScript / unzipS, viaScript / bsdtarS);
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 2000, rounds = 5, mb = 200, files = 10000;
  bool http = true, extract = true;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--requests" && i + 1 < argc)
      requests = atoi(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = atoi(argv[++i]);
    else if (a == "--extract-mb" && i + 1 < argc)
      mb = atoi(argv[++i]);
    else if (a == "--extract-files" && i + 1 < argc)
      files = atoi(argv[++i]);
    else if (a == "--skip-http")
      http = false;
    else if (a == "--skip-extract")
      extract = false;
    else {
      fprintf(stderr,
              "usage: %s [--requests N] [--rounds R] [--extract-mb MB] [--extract-files F] [--skip-http] "
              "[--skip-extract]\n",
              argv[0]);
      return 2;
    }
  }
  if (requests < 1 || rounds < 1 || mb < 1 || files < 1) return 2;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (http) BenchHttp(requests, rounds);
  if (extract) BenchExtract(mb, files);
  curl_global_cleanup();
  return 0;
}
