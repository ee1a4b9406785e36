// Follows the peer's bytes frame by frame to see its close frame come in. The stream answers a
// close only once it holds the write side, which a write the peer does not read may keep for ever;
// from the moment the frame is in, the session bounds the close itself.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ws {

class CloseWatch {
 public:
  // A client: the bytes start with the server's upgrade answer, whose head ends with an empty line.
  void startAfterHead() {
    state_ = State::kHead;
    matched_ = 0;
  }
  // A server: the bytes are frames from here on.
  void startFrames() {
    state_ = State::kHeader;
    have_ = 0;
  }
  bool closeSeen() const { return state_ == State::kClosed; }

  // The peer's next bytes; true when they complete a close frame's header.
  bool take(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    while (at < size) {
      switch (state_) {
        case State::kOff:
        case State::kClosed:
          return false;
        case State::kHead: {
          static const char kEnd[] = "\r\n\r\n";
          unsigned char c = bytes[at++];
          matched_ = c == kEnd[matched_] ? matched_ + 1 : (c == '\r' ? 1 : 0);
          if (matched_ == 4) startFrames();
          break;
        }
        case State::kHeader: {
          header_[have_++] = bytes[at++];
          if (have_ < 2 || have_ < HeaderSize()) break;
          if ((header_[0] & 0x0F) == kCloseOpcode) {
            state_ = State::kClosed;
            return true;
          }
          left_ = PayloadSize();
          have_ = 0;
          if (left_ > 0) state_ = State::kPayload;
          break;
        }
        case State::kPayload: {
          size_t skipped = size_t(std::min<uint64_t>(left_, size - at));
          at += skipped;
          left_ -= skipped;
          if (left_ == 0) startFrames();
          break;
        }
      }
    }
    return false;
  }

 private:
  enum class State { kOff, kHead, kHeader, kPayload, kClosed };
  static constexpr unsigned kCloseOpcode = 8;

  // RFC 6455, 5.2: two bytes, the 16- or 64-bit length, then the mask key.
  size_t HeaderSize() const {
    unsigned length = header_[1] & 0x7F;
    return 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + ((header_[1] & 0x80) ? 4 : 0);
  }
  uint64_t PayloadSize() const {
    unsigned length = header_[1] & 0x7F;
    if (length < 126) return length;
    uint64_t size = 0;
    for (size_t i = 2; i < (length == 126 ? 4u : 10u); i++) size = size << 8 | header_[i];
    return size;
  }

  State state_ = State::kOff;
  int matched_ = 0;  // kHead: the bytes of the empty line's "\r\n\r\n" seen so far
  unsigned char header_[14] = {};
  size_t have_ = 0;    // kHeader: the bytes of the header seen so far
  uint64_t left_ = 0;  // kPayload: the bytes of the payload still to come
};

}  // namespace ws
