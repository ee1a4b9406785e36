// The log sink and the UTF-8 check.
#include "common.h"

#include <stdarg.h>
#include <stdio.h>

namespace ws {

// Without a sink nothing is formatted. A line longer than 511 bytes is cut short by vsnprintf,
// which always ends the buffer with a terminator.
void Logger::operator()(int level, const char* format, ...) const {
  if (!sink_) return;
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  sink_(level, line);
}

bool IsValidUtf8(const char* text, size_t size) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < size) {
    unsigned c = s[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    size_t n;
    unsigned cp, min;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      // Stray continuation bytes (0x80 to 0xBF) and lead bytes from 0xF8 up end here.
      return false;
    }
    // The lead byte needs n continuation bytes after it. For example, at i=3 with size 5, a
    // three-byte lead (n=2) leaves 2 <= 2 and fails.
    if (size - i <= n) return false;
    for (size_t k = 1; k <= n; k++) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace ws
