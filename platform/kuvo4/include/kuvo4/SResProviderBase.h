// The base of the resource providers (folder, module, archives): every resource operation over
// three of the provider's own, which find a resource's size, read it and list the resources.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "IResProvider.h"

namespace KUVO {

class KUVO_EXPORT SResProviderBase : public TObjRefImpl<IResProvider> {
 public:
  BOOL HasResource(const char* pszType, const char* pszResName) override;
  // Icons, cursors and device bitmaps have no headless form.
  _IconObj* LoadIcon(const char* pszResName, int cx = 0, int cy = 0) override;
  _Handle* LoadBitmap(const char* pszResName) override;
  _IconObj* LoadCursor(const char* pszResName) override;
  IBitmapS* LoadImage(const char* pszType, const char* pszResName) override;
  IImgX* LoadImgX(const char* pszType, const char* pszResName) override;
  unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) override;
  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override;
  // A path's first folder is the resource's type, the rest its name; top-level files have an
  // empty type.
  void EnumResource(EnumResCallback funEnumCB, LPARAM lp) override;
  void EnumFile(FunEnumFile funEnumFile, void* ctx) override;

  // Reads a whole resource into a buffer from malloc (the caller frees it), looking it up once.
  enum ReadOutcome { kResAbsent, kResRead, kResFailed };
  virtual ReadOutcome ReadWhole(const char* pszType, const char* pszResName, void** data, uint64_t* size);

  // Resources larger than this are not decoded as images.
  static constexpr uint64_t kMaxImageBytes = uint64_t(512) << 20;

 protected:
  // The path of (type, name) inside the provider: "type/name", or the name alone for a NULL or
  // empty type; empty for a missing name.
  static std::string ResPath(const char* pszType, const char* pszResName);
  // The resource's size; false when there is none.
  virtual bool StatRes(const std::string& path, uint64_t* size) = 0;
  // Reads the whole resource, `size` bytes as StatRes gave them; false on any error.
  virtual bool ReadRes(const std::string& path, void* buf, uint64_t size) = 0;
  // Every resource's path, in the provider's order. Runs no callback: enumerations call back
  // with no lock of the provider held.
  virtual std::vector<std::string> ListRes() = 0;
  // The render factory that images decode with, with a reference for the caller; the
  // application's unless the provider was given one.
  virtual IRenderFactory* RefRenderFactory();

 private:
  // The bytes of an image resource, and the render factory to decode them with.
  bool ReadImage(const char* pszType, const char* pszResName, std::string& data, SAutoRefPtr<IRenderFactory>& render);
};

}  // namespace KUVO
