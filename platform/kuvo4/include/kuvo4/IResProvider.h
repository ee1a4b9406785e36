// Resource providers (folders, archives, modules) and the application's provider manager.
#pragma once
#include "IRender.h"

namespace KUVO {

typedef BOOL (*EnumResCallback)(const char* pszType, const char* pszName, LPARAM lp);
typedef BOOL (*FunEnumFile)(const char* pszName, void* ctx);

// Record whose address an archive provider receives as the first argument of Init (second 0).
struct ArchiveProviderParams {
  int type;                       // 0: the archive is the file at `path`
  IRenderFactory* renderFactory;  // may be NULL
  const char* path;               // system code page
  void* reserved1;                // 0
  void* reserved2;                // 0
  const char* password;           // UTF-8, NULL for none
  void* reserved3;                // 0
};
static_assert(sizeof(ArchiveProviderParams) == 56, "archive provider record is 56 bytes");

struct IResProvider : public IObjRef {
  // Folder provider: wParam = address of the folder path (system code page), lParam = 0.
  // Archive provider: wParam = address of an ArchiveProviderParams, lParam = 0. TRUE when open.
  virtual BOOL Init(WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL HasResource(const char* pszType, const char* pszResName) = 0;
  virtual _IconObj* LoadIcon(const char* pszResName, int cx = 0, int cy = 0) = 0;
  virtual _Handle* LoadBitmap(const char* pszResName) = 0;
  virtual _IconObj* LoadCursor(const char* pszResName) = 0;
  // A new bitmap (one reference for the caller) decoded through the application's render factory.
  virtual IBitmapS* LoadImage(const char* pszType, const char* pszResName) = 0;
  virtual IImgX* LoadImgX(const char* pszType, const char* pszResName) = 0;
  // Size in bytes, 0 when missing. A NULL type names an entry by its path inside the provider.
  virtual unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) = 0;
  // Copies the resource into `pBuf`; FALSE when missing or when `size` is too small.
  virtual BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) = 0;
  // Calls `funEnumCB(type, name, lp)` per resource until it returns FALSE.
  virtual void EnumResource(EnumResCallback funEnumCB, LPARAM lp) = 0;
  // Calls `funEnumFile(path, ctx)` once per file (path relative to the provider's root) until it
  // returns FALSE. Synchronous.
  virtual void EnumFile(FunEnumFile funEnumFile, void* ctx) = 0;
};

// Not reference counted: it belongs to the application.
struct IResProviderMgr {
  virtual BOOL IsFileType(const char* pszType) = 0;
  // Adds at the tail (lookups go front to back) with a reference of its own. `pszUidef`: the
  // name of the provider's UI definition, or NULL.
  virtual void AddResProvider(IResProvider* pResProvider, const char* pszUidef = "uidef:xml_init") = 0;
  virtual void RemoveResProvider(IResProvider* pResProvider) = 0;
  virtual void RemoveAll() = 0;
  virtual IResProvider* GetHeadResProvider() const = 0;  // borrowed
  virtual IResProvider* GetTailResProvider() const = 0;  // borrowed
  // A prefix put before the names of "file"-type resources looked up from disk.
  virtual void SetFilePrefix(const char* pszFilePrefix) = 0;
  virtual void GetFilePrefix(IStringA* pszFilePrefix) const = 0;
  virtual BOOL HasResource(const char* pszType, const char* pszResName) = 0;
  virtual _IconObj* LoadIcon(const char* pszResName, int cx = 0, int cy = 0, BOOL bFromFile = FALSE) = 0;
  virtual _IconObj* LoadCursor(const char* pszResName, BOOL bFromFile = FALSE) = 0;
  virtual _Handle* LoadBitmap(const char* pszResName, BOOL bFromFile = FALSE) = 0;
  virtual IBitmapS* LoadImage(const char* pszType, const char* pszResName) = 0;
  virtual IImgX* LoadImgX(const char* pszType, const char* pszResName) = 0;
  virtual unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) = 0;
  virtual BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) = 0;
};

}  // namespace KUVO
