/*
 * Serves the files of an archive as resources, opened once through Init or Open. Open reads the
 * entries under the lock and rewrites each name with '/' for '\\'. It drops folder entries and
 * indexes each file twice: by its exact name and by its ASCII-lowercased name. Find tries the
 * exact name first, then the lowercased one, so "Img\\Btn.PNG" is stored as "Img/Btn.PNG" and also
 * found as "img/btn.png". StatRes, ReadRes and ListRes answer nothing until Open has succeeded.
 */
#include "kuvo4/SArchiveResProvider.h"

namespace KUVO {

namespace {

std::string Normalize(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

SArchiveResProvider::SArchiveResProvider() : m_open(false) {}

SArchiveResProvider::~SArchiveResProvider() {}

BOOL SArchiveResProvider::Init(WPARAM wParam, LPARAM /*lParam*/) {
  const auto* params = reinterpret_cast<const ArchiveProviderParams*>(wParam);
  // Only params of type 0 with a non-empty path are accepted.
  if (!params || params->type != 0 || !params->path || !*params->path) return FALSE;
  return Open(params->path, params->password, params->renderFactory) ? TRUE : FALSE;
}

bool SArchiveResProvider::Open(const char* path, const char* password, IRenderFactory* render) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_open.load()) return false;  // an open provider keeps its archive
  std::vector<Entry> entries;
  if (!OpenArchive(path, password, entries)) return false;
  m_entries.clear();
  m_exact.clear();
  m_nocase.clear();
  for (Entry& e : entries) {
    e.name = Normalize(e.name);
    if (e.name.empty() || e.name.back() == '/') continue;  // folder entry
    // Both tables store the index the entry is about to take in m_entries, so they point at the
    // same entry.
    m_exact.emplace(e.name, m_entries.size());
    m_nocase.emplace(Lower(e.name), m_entries.size());
    m_entries.push_back(std::move(e));
  }
  m_render = render;
  // The flag is set last, so Find and ListRes, which take no lock, see the provider open only once
  // its tables are filled.
  m_open.store(true);
  return true;
}

const SArchiveResProvider::Entry* SArchiveResProvider::Find(const std::string& path) const {
  if (!m_open.load()) return nullptr;
  std::string key = Normalize(path);
  auto it = m_exact.find(key);
  if (it != m_exact.end()) return &m_entries[it->second];
  it = m_nocase.find(Lower(key));
  return it != m_nocase.end() ? &m_entries[it->second] : nullptr;
}

bool SArchiveResProvider::StatRes(const std::string& path, uint64_t* size) {
  const Entry* e = Find(path);
  if (!e) return false;
  *size = e->size;
  return true;
}

bool SArchiveResProvider::ReadRes(const std::string& path, void* buf, uint64_t size) {
  const Entry* e = Find(path);
  // The buffer size must equal the entry's size exactly, as StatRes reported it.
  if (!e || e->size != size) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  return ReadEntry(*e, buf);
}

std::vector<std::string> SArchiveResProvider::ListRes() {
  std::vector<std::string> paths;
  if (!m_open.load()) return paths;
  paths.reserve(m_entries.size());
  for (const Entry& e : m_entries) paths.push_back(e.name);
  return paths;
}

IRenderFactory* SArchiveResProvider::RefRenderFactory() {
  // The caller gets a reference of its own; without a factory from Open, the base class answers.
  if (m_render) {
    m_render->AddRef();
    return m_render;
  }
  return SResProviderBase::RefRenderFactory();
}

}  // namespace KUVO
