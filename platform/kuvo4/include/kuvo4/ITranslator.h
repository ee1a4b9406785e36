// Translators and the translator manager (implemented by the translation component).
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

enum {
  LD_UNKNOWN = 0,
  LD_XML = 1,  // Load(IXmlNode*, LD_XML)
};

struct ITranslator : public IObjRef {
  virtual BOOL Load(void* pData, UINT uType) = 0;
  virtual void GetName(IStringA* pszName) const = 0;
  virtual BOOL NameEqual(const IStringA* pszName) const = 0;
  virtual GUID guid() const = 0;
  // Writes the translation of `strSrc` in `strCtx` into `pszOut` (size `nLen` characters) and
  // returns its length; with a NULL buffer returns the length needed. 0 when there is none.
  virtual int tr(const IStringW* strSrc, const IStringW* strCtx, wchar_t* pszOut, int nLen) const = 0;
  virtual void getFontInfo(IStringW* strFont) const = 0;
};

struct ITranslatorMgr : public IObjRef {
  virtual BOOL IsValid() const = 0;
  virtual void SetLanguage(const char* strLang) = 0;
  virtual void GetLanguage(IStringA* strLang) const = 0;
  virtual BOOL CreateTranslator(ITranslator** ppTranslator) = 0;
  // Keeps a reference.
  virtual BOOL InstallTranslator(ITranslator* pTranslator) = 0;
  virtual BOOL UninstallTranslator(REFGUID id) = 0;
  virtual int tr(const IStringW* strSrc, const IStringW* strCtx, wchar_t* pszOut, int nLen) const = 0;
};

}  // namespace KUVO
