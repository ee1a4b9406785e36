// UTF-8 <-> UTF-32 conversions. The system code page is UTF-8, so CP_ACP and friends map to it.
#include <limits.h>
#include <string.h>

#include "internal.h"

using namespace marplo;

namespace {

bool utf8_code_page(UINT cp) {
  // CP_ACP, CP_OEMCP, CP_MACCP, CP_THREAD_ACP all follow the system code page.
  return cp == CP_UTF8 || cp <= 3;
}

// Decodes one scalar from [p, end); invalid input yields U+FFFD and consumes the maximal
// ill-formed prefix, so one bad byte never swallows the valid text after it.
uint32_t decode_one(const unsigned char*& p, const unsigned char* end, bool& bad) {
  unsigned char c = *p++;
  if (c < 0x80) return c;
  int need;
  uint32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = true;
    return 0xFFFD;
  }
  for (int i = 0; i < need; ++i) {
    if (p == end || *p < lo || *p > hi) {
      bad = true;
      return 0xFFFD;
    }
    cp = (cp << 6) | (*p++ & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return cp;
}

size_t encoded_size(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

char* encode_one(uint32_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = char(cp);
  } else if (cp < 0x800) {
    *out++ = char(0xC0 | (cp >> 6));
    *out++ = char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = char(0xE0 | (cp >> 12));
    *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    *out++ = char(0x80 | (cp & 0x3F));
  } else {
    *out++ = char(0xF0 | (cp >> 18));
    *out++ = char(0x80 | ((cp >> 12) & 0x3F));
    *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    *out++ = char(0x80 | (cp & 0x3F));
  }
  return out;
}

// Whether a result of n units may be written: not when it exceeds an int or, unless the caller
// only asks for the size (dstLen 0), its buffer; the error is set then.
bool result_fits(size_t n, int dstLen) {
  if (n > size_t(INT_MAX)) {
    set_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dstLen != 0 && n > size_t(dstLen)) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

UINT GetACP(void) { return CP_UTF8; }

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst, int dstLen) {
  if (!utf8_code_page(codePage) || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
      (flags & ~DWORD(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED))) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = srcLen == -1 ? strlen(src) + 1 : size_t(srcLen);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const unsigned char* end = p + len;
  const bool strict = flags & MB_ERR_INVALID_CHARS;
  size_t n = 0;
  for (const unsigned char* q = p; q < end; ++n) {
    bool bad = false;
    decode_one(q, end, bad);
    if (bad && strict) {
      set_error(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  }
  if (!result_fits(n, dstLen)) return 0;
  if (dstLen == 0) return int(n);
  for (size_t i = 0; p < end; ++i) {
    bool bad = false;
    dst[i] = wchar_t(decode_one(p, end, bad));
  }
  return int(n);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst, int dstLen, const char*,
                        BOOL* usedDefault) {
  if (!utf8_code_page(codePage) || !src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst) ||
      (flags & ~DWORD(WC_ERR_INVALID_CHARS))) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The replacement for unencodable text is always U+FFFD here; usedDefault reports whether one was used.
  if (usedDefault) *usedDefault = FALSE;
  size_t len = srcLen == -1 ? wcslen(src) + 1 : size_t(srcLen);
  const bool strict = flags & WC_ERR_INVALID_CHARS;
  auto scalar = [&](size_t i, bool& bad) {
    uint32_t cp = uint32_t(src[i]);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      bad = true;
      return uint32_t(0xFFFD);
    }
    return cp;
  };
  size_t n = 0;
  bool anyBad = false;
  for (size_t i = 0; i < len; ++i) {
    bool bad = false;
    n += encoded_size(scalar(i, bad));
    if (bad && strict) {
      set_error(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    anyBad |= bad;
    if (n > size_t(INT_MAX)) break;  // too long already: no need to look further
  }
  if (!result_fits(n, dstLen)) return 0;
  if (dstLen == 0) return int(n);
  char* out = dst;
  for (size_t i = 0; i < len; ++i) {
    bool bad = false;
    out = encode_one(scalar(i, bad), out);
  }
  if (usedDefault) *usedDefault = anyBad ? TRUE : FALSE;
  return int(n);
}

}  // extern "C"
