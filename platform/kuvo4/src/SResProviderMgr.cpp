/*
 * Keeps an ordered list of user providers, each with its uidef string, and a list of system
 * providers. Each list entry holds one reference, taken when it is added and dropped when it is
 * removed. A lookup first takes a Snapshot under the lock: user providers, then system ones, each
 * with a reference of its own. It then queries them outside the lock and releases the snapshot, so
 * a provider removed meanwhile stays alive until the query ends. A "file" type that no provider
 * claims falls back to the file at the prefix plus the name. One mutex guards both lists and the
 * prefix.
 */
#include "SResProviderMgr.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "kuvo4/SResProviderBase.h"

namespace KUVO {

namespace {
// Drops one reference per entry and empties the list. Callers pass lists already detached from the
// members, so Release never runs with m_lock held.
void ReleaseAll(std::vector<IResProvider*>& list) {
  for (IResProvider* p : list) p->Release();
  list.clear();
}
}  // namespace

SResProviderMgr::~SResProviderMgr() {
  RemoveAll();
  RemoveAllSystem();
}

// The comparison ignores case, so "FILE" also matches; a null type never does.
BOOL SResProviderMgr::IsFileType(const char* pszType) { return pszType && strcasecmp(pszType, "file") == 0; }

void SResProviderMgr::AddResProvider(IResProvider* pResProvider, const char* pszUidef) {
  if (!pResProvider) return;
  // Adding the same provider twice makes two entries, each with its own reference;
  // RemoveResProvider drops only the first match.
  pResProvider->AddRef();
  std::lock_guard<std::mutex> guard(m_lock);
  m_providers.emplace_back(pResProvider, pszUidef ? pszUidef : "");
}

void SResProviderMgr::RemoveResProvider(IResProvider* pResProvider) {
  IResProvider* removed = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_providers.begin(); it != m_providers.end(); ++it) {
      if (it->first == pResProvider) {
        removed = it->first;
        m_providers.erase(it);
        break;
      }
    }
  }
  // The release comes after the guard's scope. If the provider's teardown calls back into the
  // manager, the non-recursive mutex is then not already held.
  if (removed) removed->Release();
}

void SResProviderMgr::RemoveAll() {
  std::vector<IResProvider*> list;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& entry : m_providers) list.push_back(entry.first);
    m_providers.clear();
  }
  ReleaseAll(list);
}

void SResProviderMgr::AddSystemProvider(IResProvider* pResProvider) {
  if (!pResProvider) return;
  pResProvider->AddRef();
  std::lock_guard<std::mutex> guard(m_lock);
  m_system.push_back(pResProvider);
}

void SResProviderMgr::RemoveAllSystem() {
  std::vector<IResProvider*> list;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Swapping empties m_system in one step under the lock; the references are dropped afterwards.
    list.swap(m_system);
  }
  ReleaseAll(list);
}

IResProvider* SResProviderMgr::GetHeadResProvider() const {
  std::lock_guard<std::mutex> guard(m_lock);
  // The returned pointer carries no reference of its own. It stays valid only while the provider
  // remains added.
  return m_providers.empty() ? nullptr : m_providers.front().first;
}

IResProvider* SResProviderMgr::GetTailResProvider() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_providers.empty() ? nullptr : m_providers.back().first;
}

void SResProviderMgr::SetFilePrefix(const char* pszFilePrefix) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_filePrefix = pszFilePrefix ? pszFilePrefix : "";
}

void SResProviderMgr::GetFilePrefix(IStringA* pszFilePrefix) const {
  if (!pszFilePrefix) return;
  std::lock_guard<std::mutex> guard(m_lock);
  pszFilePrefix->Assign2(m_filePrefix.c_str(), (int)m_filePrefix.size());
}

std::vector<IResProvider*> SResProviderMgr::Snapshot() const {
  std::vector<IResProvider*> list;
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& entry : m_providers) list.push_back(entry.first);
  list.insert(list.end(), m_system.begin(), m_system.end());
  // References are taken while still locked, so no entry can be released between copying it and
  // referencing it.
  for (IResProvider* p : list) p->AddRef();
  return list;
}

// The first provider in snapshot order whose HasResource is true gets an extra reference before
// the snapshot is released; the caller owns that one.
IResProvider* SResProviderMgr::FindProvider(const char* pszType, const char* pszResName) {
  if (!pszResName) return nullptr;
  std::vector<IResProvider*> list = Snapshot();
  IResProvider* found = nullptr;
  for (IResProvider* p : list) {
    if (p->HasResource(pszType, pszResName)) {
      found = p;
      found->AddRef();
      break;
    }
  }
  ReleaseAll(list);
  return found;
}

std::string SResProviderMgr::FilePath(const char* pszResName) const {
  std::lock_guard<std::mutex> guard(m_lock);
  // This is plain concatenation with no separator added: prefix "res/" and "a.png" give
  // "res/a.png", but prefix "res" gives "resa.png". The name must be non-null, which every caller
  // checks first.
  return m_filePrefix + pszResName;
}

BOOL SResProviderMgr::HasResource(const char* pszType, const char* pszResName) {
  if (!pszResName) return FALSE;
  if (IResProvider* p = FindProvider(pszType, pszResName)) {
    p->Release();
    return TRUE;
  }
  // The fallback applies only when no provider claims the resource, and only a regular file
  // counts.
  if (IsFileType(pszType)) {
    struct stat st;
    return stat(FilePath(pszResName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  return FALSE;
}

_IconObj* SResProviderMgr::LoadIcon(const char* pszResName, int cx, int cy, BOOL /*bFromFile*/) {
  if (!pszResName) return nullptr;
  std::vector<IResProvider*> list = Snapshot();
  _IconObj* ret = nullptr;
  // Each provider is asked to load directly, without a HasResource check; the first non-null
  // result wins.
  for (IResProvider* p : list)
    if ((ret = p->LoadIcon(pszResName, cx, cy)) != nullptr) break;
  ReleaseAll(list);
  return ret;
}

_IconObj* SResProviderMgr::LoadCursor(const char* pszResName, BOOL /*bFromFile*/) {
  if (!pszResName) return nullptr;
  std::vector<IResProvider*> list = Snapshot();
  _IconObj* ret = nullptr;
  for (IResProvider* p : list)
    if ((ret = p->LoadCursor(pszResName)) != nullptr) break;
  ReleaseAll(list);
  return ret;
}

_Handle* SResProviderMgr::LoadBitmap(const char* pszResName, BOOL /*bFromFile*/) {
  if (!pszResName) return nullptr;
  std::vector<IResProvider*> list = Snapshot();
  _Handle* ret = nullptr;
  for (IResProvider* p : list)
    if ((ret = p->LoadBitmap(pszResName)) != nullptr) break;
  ReleaseAll(list);
  return ret;
}

IBitmapS* SResProviderMgr::LoadImage(const char* pszType, const char* pszResName) {
  // FindProvider returns null for a null name, so no separate check is needed here.
  IResProvider* p = FindProvider(pszType, pszResName);
  if (!p) return nullptr;
  IBitmapS* ret = p->LoadImage(pszType, pszResName);
  p->Release();
  return ret;
}

IImgX* SResProviderMgr::LoadImgX(const char* pszType, const char* pszResName) {
  IResProvider* p = FindProvider(pszType, pszResName);
  if (!p) return nullptr;
  IImgX* ret = p->LoadImgX(pszType, pszResName);
  p->Release();
  return ret;
}

unsigned long SResProviderMgr::GetRawBufferSize(const char* pszType, const char* pszResName) {
  if (!pszResName) return 0;
  if (IResProvider* p = FindProvider(pszType, pszResName)) {
    unsigned long size = p->GetRawBufferSize(pszType, pszResName);
    p->Release();
    return size;
  }
  if (IsFileType(pszType)) {
    struct stat st;
    // Only the file's size is reported, narrowed to unsigned long.
    if (stat(FilePath(pszResName).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return (unsigned long)st.st_size;
  }
  return 0;
}

BOOL SResProviderMgr::GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) {
  if (!pszResName || !pBuf) return FALSE;
  if (IResProvider* p = FindProvider(pszType, pszResName)) {
    BOOL ok = p->GetRawBuffer(pszType, pszResName, pBuf, size);
    p->Release();
    return ok;
  }
  if (IsFileType(pszType)) {
    std::string data;
    // A file larger than the buffer fails. A smaller one copies just its bytes and still returns
    // TRUE, without telling the caller its length.
    if (!internal::ReadFile(FilePath(pszResName), data) || data.size() > size) return FALSE;
    memcpy(pBuf, data.data(), data.size());
    return TRUE;
  }
  return FALSE;
}

void* SResProviderMgr::ReadRawBuffer(const char* pszType, const char* pszResName, unsigned long* pSize) {
  if (!pszResName || !pSize) return nullptr;
  std::vector<IResProvider*> list = Snapshot();
  void* data = nullptr;
  uint64_t size = 0;
  bool found = false;
  for (IResProvider* p : list) {
    if (auto* base = dynamic_cast<SResProviderBase*>(p)) {
      // ReadWhole opens, checks and reads in one go. A failed read also counts as found, so the
      // search stops with data null instead of trying later providers.
      SResProviderBase::ReadOutcome outcome = base->ReadWhole(pszType, pszResName, &data, &size);
      found = outcome != SResProviderBase::kResAbsent;
    } else if (p->HasResource(pszType, pszResName)) {
      // Another kind of provider: asked for the size, then for the bytes.
      found = true;
      size = p->GetRawBufferSize(pszType, pszResName);
      // A size of 0 allocates nothing: the provider still counts as found, and the result is null.
      data = size ? malloc(size_t(size)) : nullptr;
      if (data && !p->GetRawBuffer(pszType, pszResName, data, (unsigned long)size)) {
        free(data);
        data = nullptr;
      }
    }
    if (found) break;
  }
  ReleaseAll(list);
  if (!found && IsFileType(pszType)) {
    std::string file;
    // An empty file also yields null.
    if (internal::ReadFile(FilePath(pszResName), file) && !file.empty() && (data = malloc(file.size()))) {
      memcpy(data, file.data(), file.size());
      size = file.size();
    }
  }
  // A zero size, or one beyond unsigned long (e.g. over 4 GiB where unsigned long has 32 bits),
  // frees the buffer and returns null with *pSize 0.
  if (data && (size == 0 || size > ULONG_MAX)) {
    free(data);
    data = nullptr;
  }
  *pSize = data ? (unsigned long)size : 0;
  return data;
}

bool SResProviderMgr::ReadResource(const char* pszType, const char* pszResName, std::string& out) {
  IResProvider* p = FindProvider(pszType, pszResName);
  if (!p) return false;
  bool ok = false;
  unsigned long size = p->GetRawBufferSize(pszType, pszResName);
  out.assign(size, '\0');
  // A size of 0 counts as success, with out left empty.
  ok = size == 0 || p->GetRawBuffer(pszType, pszResName, &out[0], size);
  p->Release();
  return ok;
}

}  // namespace KUVO
