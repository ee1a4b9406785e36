// The shared network thread.
#include "Network.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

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
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<Network> network = Current().lock();
  if (!network) {
    network.reset(new Network(log));
    Current() = network;
  }
  return network;
}

Network::Network(const Logger& log)
    : log_(log),
      io_(new boost::asio::io_context(1)),
      work_(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(io_->get_executor())),
      wake_(*io_, eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  WatchInbox();
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "ws-network");
}

Network::~Network() {
  work_.reset();
  // The watch ends with its descriptor, after the work posted before; then the thread ends once the
  // connections' work is done.
  if (!onThread()) {
    Post([this] { wake_.close(); });
    thread_.join();
    return;
  }
  // The last user went on the network thread itself: it ends on its own once its work is done.
  wake_.close();
  thread_.detach();
  io_.release();
}

void Network::Run() {
  for (;;) {
    try {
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
    if (ec) return;  // the network ends
    // Emptied, then watched again before the inbox is taken: a wake-up written from now on finds
    // the watch waiting (the io_context looks at a watched descriptor's readiness as it arms).
    uint64_t count;
    ssize_t taken = read(wake_.native_handle(), &count, sizeof count);
    (void)taken;
    WatchInbox();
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
  });
}

void Network::Faulted(const char* where) {
  std::string text = CaughtFault();
  log_(KUVO::LOG_LEVEL_WARN, "ws network thread: %s threw: %s", where, text.c_str());
}

}  // namespace ws
