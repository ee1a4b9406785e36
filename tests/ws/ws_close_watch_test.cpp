// The watch that sees the peer's close frame come in, over byte streams cut at every point: it
// names the close as its header's last byte arrives, not before (whatever the payloads before it
// hold), and never names anything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CloseWatch.h"

namespace {

// A frame of `size` payload bytes, each 0x88: a close frame's first byte, which only a header may
// hold.
std::string Frame(unsigned opcode, size_t size, bool masked) {
  std::string frame(1, char(0x80 | opcode));
  char mask = masked ? char(0x80) : 0;
  if (size < 126) {
    frame += char(mask | char(size));
  } else if (size < 65536) {
    frame += char(mask | 126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += char(size >> shift);
  } else {
    frame += char(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += char(uint64_t(size) >> shift);
  }
  if (masked) frame += "\r\n\r\n";  // a mask key may look like the end of a head
  return frame + std::string(size, char(0x88));
}

const char kAnswer[] = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n";

TEST(CloseWatch, SeesTheCloseAsItsHeaderEnds) {
  struct Row {
    const char* name;
    bool afterHead;      // a client's stream, starting with the upgrade answer
    std::string before;  // what comes before the close frame
    bool masked;         // the close frame's
  } rows[] = {
      {"a server's: the close first", false, "", true},
      {"a server's: small, 16-bit and 64-bit lengths, a ping", false,
       Frame(1, 5, true) + Frame(2, 300, true) + Frame(2, 70000, true) + Frame(9, 0, true), true},
      {"a client's: the answer, then the close", true, kAnswer, false},
      {"a client's: the answer, fragments and a pong", true,
       std::string(kAnswer) + Frame(1, 0, false) + Frame(0, 126, false) + Frame(10, 125, false), false},
      {"a client's: an answer whose lines end in \\r\\r\\n", true,
       "HTTP/1.1 101 Switching\r\r\nUpgrade: websocket\r\n\r\n" + Frame(1, 65535, false), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes = row.before + Frame(8, 2, row.masked) + Frame(1, 3, row.masked);
    const size_t headerEnd = row.before.size() + 2 + (row.masked ? 4 : 0);  // one past the close's header
    for (size_t piece = 1; piece <= 16; piece++) {
      ws::CloseWatch watch;
      if (row.afterHead)
        watch.startAfterHead();
      else
        watch.startFrames();
      std::vector<size_t> seenAt;  // the ends of the pieces that completed a close header
      for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t size = std::min(piece, bytes.size() - at);
        if (watch.take(reinterpret_cast<const unsigned char*>(bytes.data()) + at, size)) seenAt.push_back(at + size);
        EXPECT_EQ(watch.closeSeen(), at + size >= headerEnd) << "piece " << piece << ", at " << at;
      }
      ASSERT_EQ(seenAt.size(), 1u) << "piece " << piece;
      EXPECT_GE(seenAt[0], headerEnd) << "piece " << piece;
      EXPECT_LT(seenAt[0], headerEnd + piece) << "piece " << piece;
    }
  }
}

TEST(CloseWatch, NamesNothingElse) {
  const std::string frames = Frame(1, 0x88, true) + Frame(2, 0x888, true) + Frame(9, 125, true) + Frame(0, 8, true);
  for (bool afterHead : {false, true}) {
    ws::CloseWatch watch;
    if (afterHead)
      watch.startAfterHead();
    else
      watch.startFrames();
    std::string bytes = afterHead ? kAnswer + frames : frames;
    EXPECT_FALSE(watch.take(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_FALSE(watch.closeSeen());
  }
  // Not started (before a server's accept): nothing is watched.
  ws::CloseWatch idle;
  const std::string close = Frame(8, 0, true);
  EXPECT_FALSE(idle.take(reinterpret_cast<const unsigned char*>(close.data()), close.size()));
  EXPECT_FALSE(idle.closeSeen());
}

}  // namespace
