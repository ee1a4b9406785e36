// Helpers shared by the framework's sources, and the image format ids.
#include "internal.h"

#include <cstdio>
#include <cstdlib>

#include "SResProviderMgr.h"

namespace KUVO {

extern "C" {
const GUID KuvoImageFormatBMP = KUVO_IMAGE_FORMAT_BMP;
const GUID KuvoImageFormatJPEG = KUVO_IMAGE_FORMAT_JPEG;
const GUID KuvoImageFormatPNG = KUVO_IMAGE_FORMAT_PNG;
const GUID KuvoImageFormatGIF = KUVO_IMAGE_FORMAT_GIF;
const GUID KuvoImageFormatTIFF = KUVO_IMAGE_FORMAT_TIFF;
const GUID KuvoImageFormatWEBP = KUVO_IMAGE_FORMAT_WEBP;
}

namespace internal {

// Each wchar_t is one code point: it is written as 1 to 4 bytes by range, with the leading byte
// marking the length. Example: U+00E9 gives 0xE9 >> 6 = 3, so 0xC3, then 0x80 | 0x29 = 0xA9.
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

IBitmapS* DecodeBitmap(IRenderFactory* render, const std::string& data) {
  IBitmapS* bmp = nullptr;
  // A missing factory, a failed CreateBitmap and a NULL bitmap all give NULL.
  if (!render || !render->CreateBitmap(&bmp) || !bmp) return nullptr;
  // On success the caller gets the reference that CreateBitmap gave. On a failed load that
  // reference is released before NULL returns.
  if (bmp->LoadFromMemory(data.data(), data.size()) != S_OK) {
    bmp->Release();
    return nullptr;
  }
  return bmp;
}

IImgX* DecodeImgX(IRenderFactory* render, const std::string& data) {
  IImgDecoderFactory* decoder = render ? render->GetImgDecoderFactory() : nullptr;
  IImgX* img = nullptr;
  if (!decoder || !decoder->CreateImgX(&img) || !img) return nullptr;
  // A result of zero or below counts as failure, and the image is released.
  if (img->LoadFromMemory(data.data(), data.size()) <= 0) {
    img->Release();
    return nullptr;
  }
  return img;
}

bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  // Cleared only after the open succeeds, so a missing file leaves out as it was.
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

namespace KUVO {
namespace internal {

IXmlDoc* LoadLayoutDoc(const char* resId) {
  if (!resId || !*resId) return nullptr;
  SApplication* app = SApplication::getSingletonPtr();
  if (!app) return nullptr;
  std::string id = resId, type = "layout", name = resId;
  // Only the first colon splits the id. Example: "layout:main" gives type "layout" and name
  // "main", while ":main" or "layout:" leaves an empty part and returns NULL.
  size_t colon = id.find(':');
  if (colon != std::string::npos) {
    type = id.substr(0, colon);
    name = id.substr(colon + 1);
  }
  if (type.empty() || name.empty()) return nullptr;
  // Parsed where it was read: the document takes the buffer over.
  unsigned long size = 0;
  void* data = nullptr;
  IResProviderMgr* mgr = app->GetResProviderMgr();
  // The framework's own manager returns the buffer in one call. Any other manager is asked for the
  // size, then a malloc'd buffer is filled, and that buffer is freed when the copy fails.
  if (auto* own = dynamic_cast<SResProviderMgr*>(mgr)) {
    data = own->ReadRawBuffer(type.c_str(), name.c_str(), &size);
  } else if ((size = mgr->GetRawBufferSize(type.c_str(), name.c_str())) != 0 && (data = malloc(size)) &&
             !mgr->GetRawBuffer(type.c_str(), name.c_str(), data, size)) {
    free(data);
    data = nullptr;
  }
  if (!data) return nullptr;
  SXmlDoc* doc = new SXmlDoc();
  // When parsing fails, the document is released and NULL is returned.
  if (!doc->LoadBufferInplaceOwn(data, size)) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

}  // namespace internal
}  // namespace KUVO
