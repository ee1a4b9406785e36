/*
 * Builds a throwaway install of the launcher and runs it as a child process. Install makes bin and
 * work folders under its TempDir root, copies the host program into bin and links the .so
 * libraries and the resource archive beside it, minus any name in `without`. Run spawns that copy
 * with a merged environment, the root as its working folder and both output streams on pipes. It
 * drains the pipes until they close, then reaps the child into a RunResult, whose Lines and Count
 * search the captured text.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace e2e {

std::string BinDir() { return KUVO_BIN_DIR; }

// Copies the whole file through its stream buffer in binary mode, so bytes come back unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Opened with trunc, so an existing file is replaced; only a failed open throws.
  if (!out) throw std::runtime_error("cannot write " + path);
  out << data;
}

std::vector<std::string> RunResult::Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line))
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

int RunResult::Count(const std::string& needle) const {
  int n = 0;
  for (const std::string* s : {&out, &err})
    for (size_t pos = s->find(needle); pos != std::string::npos; pos = s->find(needle, pos + needle.size())) n++;
  return n;
}

Install::Install(const std::set<std::string>& without) : root_("kuvo4js-e2e") {
  dir_ = root_.File("bin");
  work_ = root_.File("work");
  fs::create_directories(dir_);
  fs::create_directories(work_);
  // The program is copied (it finds its folder through its own path); the libraries are linked.
  fs::copy_file(BinDir() + "/kuvo4js-host", exe());
  for (const auto& e : fs::directory_iterator(BinDir())) {
    std::string name = e.path().filename().string();
    bool lib = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
    if ((lib || name == "kuvo-sys-resource.zip") && !without.count(name))
      fs::create_symlink(e.path(), dir_ + "/" + name);
  }
}

Install::~Install() {}

RunResult Install::Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       std::chrono::milliseconds limit) const {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = strchr(*e, '=');
    if (eq) vars[std::string(*e, eq - *e)] = eq + 1;
  }
  vars.erase("QUICKJS_DEBUG_ADDRESS");  // only where a test asks for it
  for (const auto& kv : env) {
    // An empty value deletes the variable, except QUICKJS_DEBUG_ADDRESS, which is set to the empty
    // string instead.
    if (kv.second.empty() && kv.first != "QUICKJS_DEBUG_ADDRESS")
      vars.erase(kv.first);
    else
      vars[kv.first] = kv.second;
  }
  // These strings back the char* arrays below, so they must stay alive until posix_spawn returns.
  std::vector<std::string> envStore;
  for (const auto& kv : vars) envStore.push_back(kv.first + "=" + kv.second);
  std::vector<char*> envp;
  for (auto& s : envStore) envp.push_back(const_cast<char*>(s.c_str()));
  envp.push_back(nullptr);

  std::vector<std::string> argStore{exe()};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStore) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the child; the dup2 actions still give it plain
  // descriptors 1 and 2.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  posix_spawn_file_actions_addchdir_np(&fa, root_.path().c_str());
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops its write ends so a read returns 0 once the child, and anything it started,
  // has closed theirs.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error(std::string("spawn failed: ") + strerror(rc));
  }
  RunResult res;
  // Until both pipes are closed: programs the run started itself (Fork) write here too.
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&res.out, &res.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = limit.count() <= 0;  // nothing left to kill for
  while (open > 0) {
    int wait = -1;
    if (!killed) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Time left before the deadline, clamped at 0 so an overdue run polls without blocking.
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {  // the limit passed: a hang
      // After the kill the wait becomes unbounded; the pipes close once every writer is gone.
      kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signalled run leaves exitCode at -1000.
  if (WIFEXITED(status)) res.exitCode = WEXITSTATUS(status);
  // Said in the error text, which failing tests print: a run that ends by a signal writes nothing.
  if (WIFSIGNALED(status)) res.err += "\n[the launcher ended by signal " + std::to_string(WTERMSIG(status)) + "]\n";
  return res;
}

// The body lands inside a function taking hInstance, workDir and args, so it can `return` the exit
// value; the prelude runs at module top level after the imports.
std::string MainScript(const std::string& body, const std::string& prelude) {
  return "import * as k from \"kuvo4\";\n"
         "import * as os from \"os\";\n"
         "import * as std from \"std\";\n" +
         prelude + "\nglobalThis.main = function (hInstance, workDir, args) {\n" + body + "\n};\n";
}

}  // namespace e2e
