// The network thread that every client and server of the process shares: one io_context, run by
// one thread that lives while any client or server does.
//
// One thread for all lets a client and a server of the same process hand a message over without a
// thread switch, and serializes every handler without strands (whose executors cost a heap block
// per copy), and a connection keeps its thread busy for a moment after each piece of work, so
// that a reply due within microseconds is taken without a sleep and a wake-up.
#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <thread>

namespace ws {

class Network {
 public:
  // The running network, started by the first user.
  static std::shared_ptr<Network> Acquire();
  // Lets the thread finish its work and joins it.
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  boost::asio::io_context& io() { return *io_; }
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  Network();
  void Run();

  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
};

}  // namespace ws
