// The client object: one connection, made once, on an io_context and thread of its own.
#pragma once
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>

#include "SessionConnection.h"

namespace ws {

class Client final : public SessionConnection<KUVO::IWebsocketClient>, private SessionEvents {
 public:
  Client(KUVO::IConnListener* listener, const Logger& log);
  // The final Release: no report runs or follows once it returns.
  ~Client() override;

  int connect(const char* host, const char* path, unsigned short port, const char* connectText,
              KUVO::SslOptions options) override;

 private:
  void sessionRequest(const std::string&, const std::string&) override {}
  void sessionOpened() override;
  void sessionMessage(const void* data, size_t size, bool binary) override;
  void sessionSent(size_t size) override;
  void sessionFailed(const std::string& text, bool offered) override;
  void sessionClosed(bool established) override;
  // Reports a refused connect from the client's thread, as every report comes.
  int refuse(const std::string& text);

  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
  KUVO::SAutoRefPtr<KUVO::IConnListener> listener_;
  Logger log_;
  std::atomic<bool> connectCalled_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace ws
