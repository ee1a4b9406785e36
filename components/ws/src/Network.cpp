// The shared network thread.
#include "Network.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Faults.h"

namespace ws {

namespace {

std::mutex g_mutex;
std::weak_ptr<Network>& Current() {
  static auto* current = new std::weak_ptr<Network>;  // never destroyed: users may go at exit
  return *current;
}

}  // namespace

std::shared_ptr<Network> Network::Acquire(const Logger& log) {
  std::shared_ptr<Network> network;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    network = Current().lock();
    if (!network) {
      network.reset(new Network);
      Current() = network;
    }
  }
  network->AddUser(log);
  // The user's own pointer: as it goes, its log leaves the network before the network may go too.
  Network* shared = network.get();
  return std::shared_ptr<Network>(shared, [network, log](Network*) mutable {
    network->RemoveUser(log);
    network.reset();
  });
}

Network::Network()
    : io_(new boost::asio::io_context(1)),
      work_(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(io_->get_executor())),
      wake_(*io_, eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  WatchInbox();
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "ws-network");
}

void Network::AddUser(const Logger& log) {
  std::lock_guard<std::mutex> lock(usersMutex_);
  users_.push_back(log);
}

void Network::RemoveUser(const Logger& log) {
  std::lock_guard<std::mutex> lock(usersMutex_);
  auto same = std::find_if(users_.begin(), users_.end(), [&](const Logger& user) { return user.sink() == log.sink(); });
  if (same != users_.end()) users_.erase(same);
}

Network::~Network() {
  // The last user never goes on the network thread: only a listener's call can let a user go there,
  // and that call is work its own user counts and waits for as it goes, so that user, with its hold
  // on the network, outlives it. Ended there, the network would be freed under its running handler.
  if (onThread()) {
    fprintf(stderr, "ws network: ended on its own thread, which cannot happen: a listener's call keeps its user\n");
    fflush(stderr);
    std::abort();
  }
  work_.reset();
  // The watch ends with its descriptor, after the work posted before; then the thread ends once the
  // connections' work is done.
  Post([this] { wake_.close(); });
  thread_.join();
}

void Network::Run() {
  for (;;) {
    try {
      // A watch that could not be armed again after a wake-up is armed before anything else runs.
      if (!watching_ && wake_.is_open()) WatchInbox();
      io_->run();
      return;
    } catch (...) {
      // Every handler of a connection or a server catches what it throws and ends that work only;
      // the thread goes on with the rest.
      Faulted("a handler");
    }
  }
}

void Network::Post(Work work) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    inbox_.push_back(std::move(work));
    wake = !woken_;
    woken_ = true;
  }
  if (!wake) return;
  uint64_t one = 1;
  ssize_t written = write(wake_.native_handle(), &one, sizeof one);
  (void)written;
}

void Network::WatchInbox() {
  wake_.async_wait(boost::asio::posix::descriptor_base::wait_read, [this](const boost::system::error_code& ec) {
    // Cancelled: the descriptor closed as the network ends, and the handler touches nothing of it.
    if (ec) return;
    watching_ = false;
    TakeInbox();
  });
  watching_ = true;
}

void Network::TakeInbox() {
  // Emptied, then watched again before the inbox is taken: a wake-up written from now on finds
  // the watch waiting (the io_context looks at a watched descriptor's readiness as it arms).
  uint64_t count;
  ssize_t taken = read(wake_.native_handle(), &count, sizeof count);
  (void)taken;
  bool watched = true;
  try {
    WatchInbox();
  } catch (...) {
    watched = false;
    Faulted("the inbox's watch");
  }
  std::vector<Work> work;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    work.swap(inbox_);
    woken_ = false;
  }
  for (Work& item : work) {
    try {
      item();
    } catch (...) {
      Faulted("posted work");
    }
  }
  // Watched again whatever the work did: should arming throw once more, the thread arms the watch
  // before it runs anything else.
  if (!watched && wake_.is_open()) WatchInbox();
}

void Network::Faulted(const char* where) {
  std::string text = CaughtFault();
  char line[512];
  snprintf(line, sizeof line, "ws network thread: %s threw: %s", where, text.c_str());
  // Under the lock: a user that goes meanwhile waits until its log has the line.
  std::lock_guard<std::mutex> lock(usersMutex_);
  bool logged = false;
  for (auto user = users_.begin(); user != users_.end(); ++user) {
    KUVO::FunWsLog sink = user->sink();
    // Each log once, however many users share it.
    bool earlier = std::any_of(users_.begin(), user, [&](const Logger& other) { return other.sink() == sink; });
    if (!sink || earlier) continue;
    sink(KUVO::LOG_LEVEL_WARN, line);
    logged = true;
  }
  if (!logged) {
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
  }
}

}  // namespace ws
