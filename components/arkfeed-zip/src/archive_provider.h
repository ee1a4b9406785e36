// Shared part of the archive resource providers (zip and 7z).
//
// Resource addressing: the resource (type, name) is the archive entry "type/name"; a NULL or
// empty type names the entry by its full path. Backslashes in names count as '/'. The exact
// name is tried first, then the same name ignoring ASCII case. Only file entries are resources;
// folder entries are skipped.
#pragma once
#include <kuvo4/kuvo4.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace arkfeed {

// Entries larger than this are not loaded as images.
constexpr uint64_t kMaxImageEntryBytes = uint64_t(512) << 20;

class ArchiveProviderBase : public KUVO::TObjRefImpl<KUVO::IResProvider> {
 public:
  BOOL Init(WPARAM wParam, LPARAM /*lParam*/) override {
    const auto* params = reinterpret_cast<const KUVO::ArchiveProviderParams*>(wParam);
    if (!params || params->type != 0 || !params->path || !*params->path) return FALSE;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_open) return FALSE;  // an open provider keeps its archive
    m_entries.clear();
    if (!OpenArchive(params->path, params->password)) {
      m_entries.clear();
      return FALSE;
    }
    m_exact.clear();
    m_nocase.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
      m_exact.emplace(m_entries[i].name, i);
      m_nocase.emplace(Lower(m_entries[i].name), i);
    }
    m_render = params->renderFactory;
    m_open = true;
    return TRUE;
  }

  BOOL HasResource(const char* pszType, const char* pszResName) override {
    return Find(pszType, pszResName) != nullptr;
  }

  // Icons, cursors and device bitmaps have no headless form.
  KUVO::_IconObj* LoadIcon(const char*, int, int) override { return nullptr; }
  KUVO::_Handle* LoadBitmap(const char*) override { return nullptr; }
  KUVO::_IconObj* LoadCursor(const char*) override { return nullptr; }

  KUVO::IBitmapS* LoadImage(const char* pszType, const char* pszResName) override {
    std::vector<uint8_t> data;
    KUVO::IRenderFactory* render = Render();
    KUVO::IBitmapS* bmp = nullptr;
    if (!render || !ReadImageEntry(pszType, pszResName, data) || !render->CreateBitmap(&bmp) || !bmp) return nullptr;
    if (bmp->LoadFromMemory(data.data(), data.size()) != S_OK) {
      bmp->Release();
      return nullptr;
    }
    return bmp;
  }

  KUVO::IImgX* LoadImgX(const char* pszType, const char* pszResName) override {
    std::vector<uint8_t> data;
    KUVO::IRenderFactory* render = Render();
    KUVO::IImgDecoderFactory* decoder = render ? render->GetImgDecoderFactory() : nullptr;
    KUVO::IImgX* img = nullptr;
    if (!decoder || !ReadImageEntry(pszType, pszResName, data) || !decoder->CreateImgX(&img) || !img) return nullptr;
    if (img->LoadFromMemory(data.data(), data.size()) <= 0) {
      img->Release();
      return nullptr;
    }
    return img;
  }

  unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) override {
    const Entry* e = Find(pszType, pszResName);
    return e ? (unsigned long)e->size : 0;
  }

  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override {
    const Entry* e = Find(pszType, pszResName);
    if (!e || (!pBuf && e->size != 0) || size < e->size) return FALSE;
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadEntry(*e, pBuf) ? TRUE : FALSE;
  }

  // Resources as (type, name): the first folder of the entry's path is the type, the rest the
  // name; entries at the top level have an empty type.
  void EnumResource(KUVO::EnumResCallback funEnumCB, LPARAM lp) override {
    if (!funEnumCB || !m_open) return;
    for (const Entry& e : m_entries) {
      size_t slash = e.name.find('/');
      std::string type = slash == std::string::npos ? std::string() : e.name.substr(0, slash);
      std::string name = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
      if (!funEnumCB(type.c_str(), name.c_str(), lp)) break;
    }
  }

  // The callback may read entries of this provider: no lock is held while it runs.
  void EnumFile(KUVO::FunEnumFile funEnumFile, void* ctx) override {
    if (!funEnumFile || !m_open) return;
    for (const Entry& e : m_entries)
      if (!funEnumFile(e.name.c_str(), ctx)) break;
  }

 protected:
  struct Entry {
    std::string name;  // UTF-8, '/' separated
    uint64_t size;
    uint64_t index;  // position inside the archive, for the back end
  };

  // Opens the archive and fills m_entries (file entries in archive order). Called under m_lock.
  virtual bool OpenArchive(const char* path, const char* password) = 0;
  // Reads the whole entry (e.size bytes) into buf; false on any error. Called under m_lock.
  virtual bool ReadEntry(const Entry& e, void* buf) = 0;

  static std::string Normalize(const char* name) {
    std::string s = name;
    for (char& c : s)
      if (c == '\\') c = '/';
    return s;
  }

  std::vector<Entry> m_entries;

 private:
  static std::string Lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
  }

  // Entries never change once the archive is open, so lookups need no lock.
  const Entry* Find(const char* pszType, const char* pszResName) const {
    if (!m_open || !pszResName || !*pszResName) return nullptr;
    std::string key = (pszType && *pszType) ? Normalize(pszType) + "/" + Normalize(pszResName) : Normalize(pszResName);
    auto it = m_exact.find(key);
    if (it != m_exact.end()) return &m_entries[it->second];
    it = m_nocase.find(Lower(key));
    return it != m_nocase.end() ? &m_entries[it->second] : nullptr;
  }

  bool ReadImageEntry(const char* pszType, const char* pszResName, std::vector<uint8_t>& data) {
    const Entry* e = Find(pszType, pszResName);
    if (!e || e->size == 0 || e->size > kMaxImageEntryBytes) return false;
    try {
      data.resize(size_t(e->size));
    } catch (const std::bad_alloc&) {
      return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadEntry(*e, data.data());
  }

  // The render factory from the parameter record, else the application's.
  KUVO::IRenderFactory* Render() {
    if (m_render) return m_render;
    KUVO::SApplication* app = KUVO::SApplication::getSingletonPtr();
    return app ? app->GetRenderFactory() : nullptr;
  }

  std::mutex m_lock;
  std::atomic<bool> m_open{false};
  std::unordered_map<std::string, size_t> m_exact;
  std::unordered_map<std::string, size_t> m_nocase;  // first entry of each lower-cased name
  KUVO::SAutoRefPtr<KUVO::IRenderFactory> m_render;
};

}  // namespace arkfeed
