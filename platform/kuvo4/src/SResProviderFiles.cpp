// A resource provider over a folder: the resource (type, name) is the file <folder>/<type>/<name>,
// and a NULL or empty type names the file <folder>/<name>.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace KUVO {

namespace {

// Names stay inside the folder: no absolute names, no ".." parts.
bool SafeRelative(const std::string& rel) {
  if (rel.empty() || rel[0] == '/') return false;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

void ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  std::string dir = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string child = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (stat((root + "/" + child).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListFiles(root, child, out);
    else if (S_ISREG(st.st_mode))
      out.push_back(child);
  }
}

class SResProviderFiles : public TObjRefImpl<IResProvider> {
 public:
  BOOL Init(WPARAM wParam, LPARAM /*lParam*/) override {
    const char* path = reinterpret_cast<const char*>(wParam);
    if (!path || !*path) return FALSE;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FALSE;
    m_folder = folder;
    return TRUE;
  }

  BOOL HasResource(const char* pszType, const char* pszResName) override {
    std::string path;
    struct stat st;
    return Resolve(pszType, pszResName, path) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  _IconObj* LoadIcon(const char*, int, int) override { return nullptr; }
  _Handle* LoadBitmap(const char*) override { return nullptr; }
  _IconObj* LoadCursor(const char*) override { return nullptr; }

  IBitmapS* LoadImage(const char* pszType, const char* pszResName) override {
    std::string data;
    return Read(pszType, pszResName, data) ? internal::DecodeBitmap(data) : nullptr;
  }

  IImgX* LoadImgX(const char* pszType, const char* pszResName) override {
    std::string data;
    return Read(pszType, pszResName, data) ? internal::DecodeImgX(data) : nullptr;
  }

  unsigned long GetRawBufferSize(const char* pszType, const char* pszResName) override {
    std::string path;
    struct stat st;
    if (!Resolve(pszType, pszResName, path) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return (unsigned long)st.st_size;
  }

  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override {
    std::string data;
    if (!pBuf || !Read(pszType, pszResName, data) || data.size() > size) return FALSE;
    memcpy(pBuf, data.data(), data.size());
    return TRUE;
  }

  void EnumResource(EnumResCallback funEnumCB, LPARAM lp) override {
    if (!funEnumCB || m_folder.empty()) return;
    std::vector<std::string> files;
    ListFiles(m_folder, "", files);
    for (const std::string& rel : files) {
      size_t slash = rel.find('/');
      // Top-level files have no type; <type>/<name...> gives the type and the rest as name.
      std::string type = slash == std::string::npos ? "" : rel.substr(0, slash);
      std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
      if (!funEnumCB(type.c_str(), name.c_str(), lp)) break;
    }
  }

  void EnumFile(FunEnumFile funEnumFile, void* ctx) override {
    if (!funEnumFile || m_folder.empty()) return;
    std::vector<std::string> files;
    ListFiles(m_folder, "", files);
    for (const std::string& rel : files)
      if (!funEnumFile(rel.c_str(), ctx)) break;
  }

 private:
  bool Resolve(const char* pszType, const char* pszResName, std::string& path) const {
    if (m_folder.empty() || !pszResName || !*pszResName) return false;
    std::string rel = (pszType && *pszType) ? std::string(pszType) + "/" + pszResName : std::string(pszResName);
    if (!SafeRelative(rel)) return false;
    path = m_folder + "/" + rel;
    return true;
  }

  bool Read(const char* pszType, const char* pszResName, std::string& out) const {
    std::string path;
    return Resolve(pszType, pszResName, path) && internal::ReadFile(path, out);
  }

  std::string m_folder;
};

}  // namespace

IResProvider* internal::NewFolderProvider() { return new SResProviderFiles(); }

}  // namespace KUVO
