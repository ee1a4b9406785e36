// Limits, the log sink and the UTF-8 check shared by the client, the server and their sessions.
#pragma once
#include <kuvo4/IWebsocket.h>

#include <chrono>
#include <cstddef>

namespace ws {

// Largest message taken or sent, in bytes; a peer's larger message is refused with close code 1009.
constexpr size_t kMaxMessage = 16 * 1024 * 1024;
// Bytes a connection may hold queued for sending; a send beyond it is refused.
constexpr size_t kMaxQueued = 64 * 1024 * 1024;
// How long a final Release or quit lets a connection close cleanly before it cuts it.
constexpr std::chrono::milliseconds kCloseGrace{1000};

// The user's log callback; lines carry sizes and addresses, never payload bytes or paths.
class Logger {
 public:
  explicit Logger(KUVO::FunWsLog sink = nullptr) : sink_(sink) {}
  void operator()(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  KUVO::FunWsLog sink() const { return sink_; }

 private:
  KUVO::FunWsLog sink_;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(const char* text, size_t size);

}  // namespace ws
