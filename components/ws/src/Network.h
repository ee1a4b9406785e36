// The network thread that every client and server of the process shares: one io_context, run by
// one thread that lives while any client or server does.
//
// One thread for all lets a client and a server of the same process hand a message over without a
// thread switch, and serializes every handler without strands (whose executors cost a heap block
// per copy). The thread sleeps whenever it has nothing to do.
#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common.h"

namespace ws {

class Network {
 public:
  using Work = std::function<void()>;

  // The running network, started by the first user. Each user's pointer carries its log: a fault
  // that belongs to no connection is logged to the log of every user that holds one (to stderr
  // when none has a log), and a user's log is no longer called once its pointer is gone.
  static std::shared_ptr<Network> Acquire(const Logger& log);
  // Lets the thread finish its work and joins it. Never called on the network thread itself: the
  // process stops there, as no user goes on it.
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  boost::asio::io_context& io() { return *io_; }
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Any thread: runs `work` on the network thread, after the work posted before it. The thread is
  // woken through a descriptor of its own: the io_context's post wakes it while holding the
  // context's lock, which the woken thread then waits for, a second sleep and wake-up per message.
  // Each piece of work runs on its own: one that throws loses none of the others.
  void Post(Work work);

 private:
  Network();
  void AddUser(const Logger& log);
  void RemoveUser(const Logger& log);
  // The thread: runs the io_context until no work is left.
  void Run();
  // Waits for the next wake-up, then runs the work posted.
  void WatchInbox();
  // On a wake-up: watches again, then runs the work posted so far.
  void TakeInbox();
  // In a catch block: a handler let a fault out that no connection caught.
  void Faulted(const char* where);

  std::mutex usersMutex_;      // held while a fault's line is written to the users' logs
  std::vector<Logger> users_;  // under usersMutex_: the log of each user's pointer
  std::unique_ptr<boost::asio::io_context> io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  boost::asio::posix::stream_descriptor wake_;  // an eventfd
  std::mutex inboxMutex_;
  std::vector<Work> inbox_;
  bool woken_ = false;     // under inboxMutex_: a wake-up was written that the thread has not taken
  bool watching_ = false;  // on the thread: the wake-up descriptor is watched
  std::thread thread_;
};

}  // namespace ws
