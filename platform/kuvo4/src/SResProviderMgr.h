// The application's resource-provider manager: user providers in order, then system providers.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "kuvo4/IResProvider.h"

namespace KUVO {

class SResProviderMgr : public IResProviderMgr {
 public:
  SResProviderMgr() = default;
  virtual ~SResProviderMgr();

  BOOL IsFileType(const char* pszType) override;
  void AddResProvider(IResProvider* pResProvider, const char* pszUidef = "uidef:xml_init") override;
  void RemoveResProvider(IResProvider* pResProvider) override;
  void RemoveAll() override;
  IResProvider* GetHeadResProvider() const override;
  IResProvider* GetTailResProvider() const override;
  void SetFilePrefix(const char* pszFilePrefix) override;
  void GetFilePrefix(IStringA* pszFilePrefix) const override;
  BOOL HasResource(const char* pszType, const char* pszResName) override;
  _IconObj* LoadIcon(const char* pszResName, int cx = 0, int cy = 0, BOOL bFromFile = FALSE) override;
  _IconObj* LoadCursor(const char* pszResName, BOOL bFromFile = FALSE) override;
  _Handle* LoadBitmap(const char* pszResName, BOOL bFromFile = FALSE) override;
  IBitmapS* LoadImage(const char* pszType, const char* pszResName) override;
  IImgX* LoadImgX(const char* pszType, const char* pszResName) override;
  unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) override;
  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override;

  // System resources: looked up after every user provider. Keeps a reference.
  void AddSystemProvider(IResProvider* pResProvider);
  void RemoveAllSystem();
  // Every provider (user first, then system), each with a reference for the caller.
  std::vector<IResProvider*> Snapshot() const;
  // The provider that has the resource, with a reference for the caller, or NULL.
  IResProvider* FindProvider(const char* pszType, const char* pszResName);
  // A whole resource in a buffer from malloc (the caller frees it), its provider looked up and
  // read at once; null when no provider has it, it is empty or it cannot be read.
  void* ReadRawBuffer(const char* pszType, const char* pszResName, unsigned long* pSize);
  // Reads a whole resource; false when no provider has it.
  bool ReadResource(const char* pszType, const char* pszResName, std::string& out);

 private:
  std::string FilePath(const char* pszResName) const;

  mutable std::mutex m_lock;
  std::vector<std::pair<IResProvider*, std::string>> m_providers;
  std::vector<IResProvider*> m_system;
  std::string m_filePrefix;
};

}  // namespace KUVO
