/*
 * Defers loading a component library until its object is first used. Each proxy forwards every
 * interface call to a real object that the component manager makes on first need, at most once
 * under a std::call_once flag. When that object cannot be made, the failure is logged once and
 * each forwarded call answers as a missing object would: NULL, FALSE, E_FAIL, zero, an empty
 * string or nothing. The archive proxy needs Init first, since the path Init keeps is the one the
 * real provider is later opened with. Each proxy releases the real object it holds when destroyed.
 */
#include "LazyComponents.h"

#include <unistd.h>

#include <cstring>

namespace KUVO {

// Uses access with R_OK, so a file that exists but cannot be read counts as absent. For example,
// exeDir "/app" and name "libpixdek-stb" test "/app/libpixdek-stb.so".
bool ComponentInFolder(const SStringA& exeDir, const char* name) {
  std::string path = std::string(exeDir.c_str()) + "/" + name + ".so";
  return access(path.c_str(), R_OK) == 0;
}

// ---- LazyImgDecoderFactory ----------------------------------------------------------------------

LazyImgDecoderFactory::LazyImgDecoderFactory(SComMgr2& comMgr, const char* name, const char* logTag, int logLevel)
    : m_comMgr(comMgr), m_name(name), m_logTag(logTag), m_logLevel(logLevel) {}

// m_real is set only when loading succeeded, so a proxy that was never used, or whose load failed,
// releases nothing.
LazyImgDecoderFactory::~LazyImgDecoderFactory() {
  if (m_real) m_real->Release();
}

// Callers share one attempt: later calls get the same m_real, which stays NULL after a failed
// load, so the load is neither retried nor logged again.
IImgDecoderFactory* LazyImgDecoderFactory::Get() const {
  std::call_once(m_once, [this] {
    IObjRef* obj = NULL;
    // CreateInstance may report failure while still handing out an object, or report success with
    // none. Both count as failure, and any object handed out is released.
    if (!m_comMgr.CreateInstance(COM_IMGDECODER, m_name.c_str(), &obj) || !obj) {
      if (obj) obj->Release();
      SLOG(m_logTag, m_logLevel) << "load interface ["
                                 << "imgdecoder"
                                 << "] failed!";
      return;
    }
    // The reference from CreateInstance is kept here and dropped by the destructor.
    m_real = static_cast<IImgDecoderFactory*>(obj);
  });
  return m_real;
}

// Without a real factory the out pointer is still cleared when one is given, so the caller never
// reads a stale value.
BOOL LazyImgDecoderFactory::CreateImgX(IImgX** ppImgDecoder) {
  IImgDecoderFactory* real = Get();
  if (!real) {
    if (ppImgDecoder) *ppImgDecoder = NULL;
    return FALSE;
  }
  return real->CreateImgX(ppImgDecoder);
}

HRESULT LazyImgDecoderFactory::SaveImage(const void* pBits, int nWid, int nHei, const wchar_t* pszFileName,
                                         const GUID* pFormat) {
  IImgDecoderFactory* real = Get();
  return real ? real->SaveImage(pBits, nWid, nHei, pszFileName, pFormat) : E_FAIL;
}

const wchar_t* LazyImgDecoderFactory::GetDescription() const {
  IImgDecoderFactory* real = Get();
  return real ? real->GetDescription() : L"";
}

// ---- LazyArchiveProvider ------------------------------------------------------------------------

LazyArchiveProvider::LazyArchiveProvider(SComMgr2& comMgr, const char* name, const char* logTag, int logLevel,
                                         IApplication* app)
    : m_comMgr(comMgr), m_name(name), m_logTag(logTag), m_logLevel(logLevel), m_app(app) {}

LazyArchiveProvider::~LazyArchiveProvider() {
  if (m_real) m_real->Release();
}

// Only checks and records the path: it accepts type 0 with a readable file. m_path keeps a copy,
// so the caller's params may go away before the first lookup, when Get opens the archive with
// m_path.
BOOL LazyArchiveProvider::Init(WPARAM wParam, LPARAM) {
  const ArchiveProviderParams* params = reinterpret_cast<const ArchiveProviderParams*>(wParam);
  if (!params || params->type != 0 || !params->path || access(params->path, R_OK) != 0) return FALSE;
  m_path = params->path;
  return TRUE;
}

IResProvider* LazyArchiveProvider::Get() {
  // A provider whose own Init fails is released without a log, and later calls then see NULL
  // without another attempt.
  std::call_once(m_once, [this] {
    IObjRef* obj = NULL;
    if (!m_comMgr.CreateInstance(COM_ZIPRESPROVIDER, m_name.c_str(), &obj) || !obj) {
      if (obj) obj->Release();
      SLOG(m_logTag, m_logLevel) << "load interface ["
                                 << "arkfeed_zip"
                                 << "] failed!";
      return;
    }
    IResProvider* provider = static_cast<IResProvider*>(obj);
    ArchiveProviderParams params;
    memset(&params, 0, sizeof(params));
    params.type = 0;
    // The render factory is read here at the first lookup, not when Init ran. A NULL m_app gives
    // the provider none.
    params.renderFactory = m_app ? m_app->GetRenderFactory() : NULL;
    params.path = m_path.c_str();
    params.password = NULL;
    if (provider->Init(reinterpret_cast<WPARAM>(&params), 0))
      m_real = provider;
    else
      provider->Release();
  });
  return m_real;
}

BOOL LazyArchiveProvider::HasResource(const char* pszType, const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->HasResource(pszType, pszResName) : FALSE;
}

_IconObj* LazyArchiveProvider::LoadIcon(const char* pszResName, int cx, int cy) {
  IResProvider* real = Get();
  return real ? real->LoadIcon(pszResName, cx, cy) : NULL;
}

_Handle* LazyArchiveProvider::LoadBitmap(const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->LoadBitmap(pszResName) : NULL;
}

_IconObj* LazyArchiveProvider::LoadCursor(const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->LoadCursor(pszResName) : NULL;
}

IBitmapS* LazyArchiveProvider::LoadImage(const char* pszType, const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->LoadImage(pszType, pszResName) : NULL;
}

IImgX* LazyArchiveProvider::LoadImgX(const char* pszType, const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->LoadImgX(pszType, pszResName) : NULL;
}

unsigned long LazyArchiveProvider::GetRawBufferSize(const char* pszType, const char* pszResName) {
  IResProvider* real = Get();
  return real ? real->GetRawBufferSize(pszType, pszResName) : 0;
}

BOOL LazyArchiveProvider::GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) {
  IResProvider* real = Get();
  return real ? real->GetRawBuffer(pszType, pszResName, pBuf, size) : FALSE;
}

// When the provider failed to load, nothing is enumerated and the callback is never called.
void LazyArchiveProvider::EnumResource(EnumResCallback funEnumCB, LPARAM lp) {
  if (IResProvider* real = Get()) real->EnumResource(funEnumCB, lp);
}

void LazyArchiveProvider::EnumFile(FunEnumFile funEnumFile, void* ctx) {
  if (IResProvider* real = Get()) real->EnumFile(funEnumFile, ctx);
}

}  // namespace KUVO
