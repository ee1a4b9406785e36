/*
 * Provides resources addressed by a "type/name" path, leaving storage to StatRes, ReadRes and
 * ListRes. Existence, size and raw reads each stat the path first. Images are read whole into a
 * string, up to kMaxImageBytes, and decoded with the application's render factory. Enumeration
 * splits each listed path at its first slash back into type and name; the icon, bitmap and cursor
 * loaders return null.
 */
#include "kuvo4/SResProviderBase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "internal.h"
#include "kuvo4/SApplication.h"

namespace KUVO {

std::string SResProviderBase::ResPath(const char* pszType, const char* pszResName) {
  if (!pszResName || !*pszResName) return std::string();
  // ("png","logo") gives "png/logo", and a null or empty type gives "logo". An empty name gives an
  // empty path, which every caller here treats as not found.
  return (pszType && *pszType) ? std::string(pszType) + "/" + pszResName : std::string(pszResName);
}

BOOL SResProviderBase::HasResource(const char* pszType, const char* pszResName) {
  std::string path = ResPath(pszType, pszResName);
  uint64_t size;
  return !path.empty() && StatRes(path, &size);
}

_IconObj* SResProviderBase::LoadIcon(const char*, int, int) { return nullptr; }
_Handle* SResProviderBase::LoadBitmap(const char*) { return nullptr; }
_IconObj* SResProviderBase::LoadCursor(const char*) { return nullptr; }

bool SResProviderBase::ReadImage(const char* pszType, const char* pszResName, std::string& data,
                                 SAutoRefPtr<IRenderFactory>& render) {
  // The factory is attached before any check, so the caller gets it even when the read fails.
  render.Attach(RefRenderFactory());
  std::string path = ResPath(pszType, pszResName);
  uint64_t size;
  // Empty or oversized resources are rejected before any allocation.
  if (path.empty() || !StatRes(path, &size) || size == 0 || size > kMaxImageBytes) return false;
  try {
    // A failed allocation reports failure instead of throwing.
    data.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadRes(path, &data[0], size);
}

IBitmapS* SResProviderBase::LoadImage(const char* pszType, const char* pszResName) {
  std::string data;
  SAutoRefPtr<IRenderFactory> render;
  return ReadImage(pszType, pszResName, data, render) ? internal::DecodeBitmap(render, data) : nullptr;
}

IImgX* SResProviderBase::LoadImgX(const char* pszType, const char* pszResName) {
  std::string data;
  SAutoRefPtr<IRenderFactory> render;
  return ReadImage(pszType, pszResName, data, render) ? internal::DecodeImgX(render, data) : nullptr;
}

unsigned long SResProviderBase::GetRawBufferSize(const char* pszType, const char* pszResName) {
  std::string path = ResPath(pszType, pszResName);
  uint64_t size;
  // Returns 0 both for a missing resource and for an empty one.
  return !path.empty() && StatRes(path, &size) ? (unsigned long)size : 0;
}

BOOL SResProviderBase::GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) {
  std::string path = ResPath(pszType, pszResName);
  uint64_t need;
  // The buffer must hold at least the resource's size; a null buffer is accepted only for a
  // zero-byte resource.
  if (path.empty() || !StatRes(path, &need) || (!pBuf && need != 0) || size < need) return FALSE;
  return ReadRes(path, pBuf, need) ? TRUE : FALSE;
}

SResProviderBase::ReadOutcome SResProviderBase::ReadWhole(const char* pszType, const char* pszResName, void** data,
                                                          uint64_t* size) {
  std::string path = ResPath(pszType, pszResName);
  uint64_t need;
  if (path.empty() || !StatRes(path, &need)) return kResAbsent;
  // Sizes that do not fit size_t fail, so the casts below cannot truncate.
  if (need >= SIZE_MAX) return kResFailed;
  // At least one byte is allocated, so a zero-byte resource still hands back a non-null pointer.
  // On kResRead the caller owns it and frees it; otherwise the outputs are left untouched.
  void* buf = malloc(need ? size_t(need) : 1);
  if (!buf) return kResFailed;
  if (!ReadRes(path, buf, need)) {
    free(buf);
    return kResFailed;
  }
  *data = buf;
  *size = need;
  return kResRead;
}

void SResProviderBase::EnumResource(EnumResCallback funEnumCB, LPARAM lp) {
  if (!funEnumCB) return;
  for (const std::string& path : ListRes()) {
    // "img/a/b.png" splits into type "img" and name "a/b.png"; a path with no slash has an empty
    // type.
    size_t slash = path.find('/');
    std::string type = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A callback returning false ends the enumeration.
    if (!funEnumCB(type.c_str(), name.c_str(), lp)) break;
  }
}

void SResProviderBase::EnumFile(FunEnumFile funEnumFile, void* ctx) {
  if (!funEnumFile) return;
  for (const std::string& path : ListRes())
    if (!funEnumFile(path.c_str(), ctx)) break;
}

IRenderFactory* SResProviderBase::RefRenderFactory() {
  // Null when no application exists.
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->RefRenderFactory() : nullptr;
}

}  // namespace KUVO
