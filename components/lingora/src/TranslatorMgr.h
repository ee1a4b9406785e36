// The translator manager: the installed translators and the language in use.
//
// Installed translators are asked newest first. While a language is set (SetLanguage with a
// non-empty name) only translators of that language (case-insensitive) are asked; with none set,
// all are. Installing a translator whose GUID is already installed replaces the older one.
#pragma once
#include <kuvo4/ITranslator.h>

#include <deque>
#include <mutex>
#include <string>

namespace lingora {

class TranslatorMgr : public KUVO::TObjRefImpl<KUVO::ITranslatorMgr> {
 public:
  TranslatorMgr();
  ~TranslatorMgr() override;

  BOOL IsValid() const override;
  void SetLanguage(const char* strLang) override;
  void GetLanguage(KUVO::IStringA* strLang) const override;
  BOOL CreateTranslator(KUVO::ITranslator** ppTranslator) override;
  BOOL InstallTranslator(KUVO::ITranslator* pTranslator) override;
  BOOL UninstallTranslator(REFGUID id) override;
  int tr(const KUVO::IStringW* strSrc, const KUVO::IStringW* strCtx, wchar_t* pszOut, int nLen) const override;

  size_t count() const;

 private:
  mutable std::mutex m_lock;
  std::string m_lang;
  std::deque<KUVO::ITranslator*> m_translators;  // counted, newest first
};

}  // namespace lingora
