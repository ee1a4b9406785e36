// Components an application may never use (image decoding, the system resource archive) are
// loaded on their first use rather than at start: these stand in for the component's object and
// make the real one when something first asks for it. A component that fails to load then logs
// the launcher's usual message once and every call answers as a missing object would.
#pragma once
#include <kuvo4/kuvo4.h>

#include <mutex>
#include <string>

#include "SComMgr.h"

namespace KUVO {

// True when the component library `name` (without ".so") lies in the launcher's folder `exeDir`,
// so that loading it later is expected to work. A component found elsewhere is loaded at once.
bool ComponentInFolder(const SStringA& exeDir, const char* name);

class LazyImgDecoderFactory : public TObjRefImpl<IImgDecoderFactory> {
 public:
  // `comMgr` and `log` outlive this object (the launcher's component manager and log tag).
  LazyImgDecoderFactory(SComMgr2& comMgr, const char* name, const char* logTag, int logLevel);
  ~LazyImgDecoderFactory() override;

  BOOL CreateImgX(IImgX** ppImgDecoder) override;
  HRESULT SaveImage(const void* pBits, int nWid, int nHei, const wchar_t* pszFileName, const GUID* pFormat) override;
  const wchar_t* GetDescription() const override;

 private:
  IImgDecoderFactory* Get() const;

  SComMgr2& m_comMgr;
  std::string m_name;
  const char* m_logTag;
  int m_logLevel;
  mutable std::once_flag m_once;
  mutable IImgDecoderFactory* m_real = NULL;
};

// The system resource archive: the zip provider component and its Init happen on the first lookup.
class LazyArchiveProvider : public TObjRefImpl<IResProvider> {
 public:
  LazyArchiveProvider(SComMgr2& comMgr, const char* name, const char* logTag, int logLevel, IApplication* app);
  ~LazyArchiveProvider() override;

  // Keeps the archive's path (a file that exists); the archive is opened on first use.
  BOOL Init(WPARAM wParam, LPARAM lParam) override;
  BOOL HasResource(const char* pszType, const char* pszResName) override;
  _IconObj* LoadIcon(const char* pszResName, int cx, int cy) override;
  _Handle* LoadBitmap(const char* pszResName) override;
  _IconObj* LoadCursor(const char* pszResName) override;
  IBitmapS* LoadImage(const char* pszType, const char* pszResName) override;
  IImgX* LoadImgX(const char* pszType, const char* pszResName) override;
  unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) override;
  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override;
  void EnumResource(EnumResCallback funEnumCB, LPARAM lp) override;
  void EnumFile(FunEnumFile funEnumFile, void* ctx) override;

 private:
  IResProvider* Get();

  SComMgr2& m_comMgr;
  std::string m_name;
  const char* m_logTag;
  int m_logLevel;
  IApplication* m_app;  // borrowed: the application holds this provider
  std::string m_path;
  std::once_flag m_once;
  IResProvider* m_real = NULL;
};

}  // namespace KUVO
