/*
 * Defines the image format ids, equality for function slots, and two helpers shared by the
 * sources: appending UTF-32 text as UTF-8 and reading a whole file into a string.
 */
#include <cstdio>

#include "internal.h"

namespace KUVO {

extern "C" {
const GUID KuvoImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID KuvoImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID KuvoImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID KuvoImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID KuvoImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID KuvoImageFormatWEBP = {0xb96b3cb7, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

// Two function slots are equal only when both the function and its context match; NULL or a slot
// of another type (the dynamic_cast gives NULL) is never equal.
BOOL SFunctionSlot::Equal(const IEvtSlot* sour) const {
  const SFunctionSlot* other = dynamic_cast<const SFunctionSlot*>(sour);
  return other && other->m_fun == m_fun && other->m_ctx == m_ctx;
}

namespace internal {

// Each wchar_t is taken as one code point; values above U+10FFFF and surrogates become U+FFFD (EF
// BF BD). Example: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, const wchar_t* text, size_t len) {
  for (size_t i = 0; i < len; i++) {
    uint32_t c = (uint32_t)text[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
}

// On an open failure out keeps its old content; a read error returns false but leaves the bytes
// already read in out.
bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace internal
}  // namespace KUVO
