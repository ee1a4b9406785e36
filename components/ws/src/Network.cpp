// The shared network thread.
#include "Network.h"

#include <chrono>
#include <mutex>

namespace ws {

namespace {

// How long the thread polls for more work after some before it sleeps: about one round trip of a
// message to a peer in this process and back, on a busy machine (the script thread that answers
// may wait for a core meanwhile). It costs nothing while no traffic flows.
constexpr std::chrono::microseconds kBusyPoll{100};

std::mutex g_mutex;
std::weak_ptr<Network>& Current() {
  static auto* current = new std::weak_ptr<Network>;  // never destroyed: users may go at exit
  return *current;
}

}  // namespace

std::shared_ptr<Network> Network::Acquire() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<Network> network = Current().lock();
  if (!network) {
    network.reset(new Network());
    Current() = network;
  }
  return network;
}

Network::Network()
    : io_(new boost::asio::io_context(1)),
      work_(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(io_->get_executor())) {
  thread_ = std::thread([this] { Run(); });
}

Network::~Network() {
  work_.reset();
  if (!onThread()) {
    thread_.join();
    return;
  }
  // The last user went on the network thread itself: it ends on its own once its work is done.
  thread_.detach();
  io_.release();
}

void Network::Run() {
  using Clock = std::chrono::steady_clock;
  boost::asio::io_context& io = *io_;
  // run_one sleeps until there is work; 0 once the work is over.
  while (io.run_one() > 0) {
    Clock::time_point until = Clock::now() + kBusyPoll;
    while (Clock::now() < until) {
      if (io.poll() > 0) until = Clock::now() + kBusyPoll;
      if (io.stopped()) return;
    }
  }
}

}  // namespace ws
