/*
 * Keeps a counted list of translators, newest first, plus an optional language filter, all guarded
 * by one mutex. Install and uninstall match translators by GUID and call Release only after the
 * lock is dropped. tr holds the lock while it asks each translator in turn.
 */
#include "TranslatorMgr.h"

#include <strings.h>

#include <cstring>

#include "Translator.h"

namespace lingora {

TranslatorMgr::TranslatorMgr() {}

TranslatorMgr::~TranslatorMgr() {
  // Drops the one reference taken by InstallTranslator for each entry.
  for (KUVO::ITranslator* t : m_translators) t->Release();
}

BOOL TranslatorMgr::IsValid() const { return TRUE; }

void TranslatorMgr::SetLanguage(const char* strLang) {
  std::lock_guard<std::mutex> guard(m_lock);
  // A null name is stored as empty, which turns the language filter off.
  m_lang = strLang ? strLang : "";
}

void TranslatorMgr::GetLanguage(KUVO::IStringA* strLang) const {
  if (!strLang) return;
  std::lock_guard<std::mutex> guard(m_lock);
  strLang->Assign2(m_lang.c_str(), (int)m_lang.size());
}

BOOL TranslatorMgr::CreateTranslator(KUVO::ITranslator** ppTranslator) {
  // The new translator is not added to the list here.
  if (!ppTranslator) return FALSE;
  *ppTranslator = new Translator();
  return TRUE;
}

BOOL TranslatorMgr::InstallTranslator(KUVO::ITranslator* pTranslator) {
  if (!pTranslator) return FALSE;
  GUID id = pTranslator->guid();
  KUVO::ITranslator* replaced = nullptr;
  // This reference belongs to the list. If the same object is installed again, it matches itself
  // by GUID, is erased and pushed to the front, and the older reference is released below, so the
  // list keeps one count and the translator moves to the front.
  pTranslator->AddRef();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_translators.begin(); it != m_translators.end(); ++it) {
      GUID other = (*it)->guid();
      if (std::memcmp(&other, &id, sizeof(GUID)) == 0) {
        replaced = *it;
        m_translators.erase(it);
        break;
      }
    }
    m_translators.push_front(pTranslator);
  }
  // Released outside the lock, so a translator's teardown never runs while m_lock is held.
  if (replaced) replaced->Release();
  return TRUE;
}

BOOL TranslatorMgr::UninstallTranslator(REFGUID id) {
  KUVO::ITranslator* removed = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_translators.begin(); it != m_translators.end(); ++it) {
      GUID other = (*it)->guid();
      if (std::memcmp(&other, &id, sizeof(GUID)) == 0) {
        removed = *it;
        m_translators.erase(it);
        break;
      }
    }
  }
  if (!removed) return FALSE;
  removed->Release();
  return TRUE;
}

// The lock is held for the whole walk, so install and uninstall wait until the answer is copied.
int TranslatorMgr::tr(const KUVO::IStringW* strSrc, const KUVO::IStringW* strCtx, wchar_t* pszOut, int nLen) const {
  if (!strSrc) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  for (KUVO::ITranslator* t : m_translators) {
    if (!m_lang.empty()) {
      KUVO::SStringA name;
      t->GetName(&name);
      if (strcasecmp(name.c_str(), m_lang.c_str()) != 0) continue;
    }
    // The first translator that has the text answers, also when the buffer is too small.
    int len = t->tr(strSrc, strCtx, nullptr, 0);
    // The first call only measures. When a buffer is given, the same translator copies, and its -1
    // for a short buffer is returned rather than trying the next one.
    if (len > 0) return pszOut ? t->tr(strSrc, strCtx, pszOut, nLen) : len;
  }
  return 0;
}

size_t TranslatorMgr::count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_translators.size();
}

}  // namespace lingora
