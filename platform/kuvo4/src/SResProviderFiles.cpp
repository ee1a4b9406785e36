// A resource provider over a folder: the resource (type, name) is the file <folder>/<type>/<name>,
// and a NULL or empty type names the file <folder>/<name>. Names never leave the folder.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "kuvo4/SResProviderBase.h"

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

class SResProviderFiles : public SResProviderBase {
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

 protected:
  bool StatRes(const std::string& path, uint64_t* size) override {
    std::string file;
    struct stat st;
    if (!Resolve(path, file) || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = uint64_t(st.st_size);
    return true;
  }

  // The file may have changed since StatRes: anything but `size` bytes fails.
  bool ReadRes(const std::string& path, void* buf, uint64_t size) override {
    std::string file;
    if (!Resolve(path, file)) return false;
    FILE* f = fopen(file.c_str(), "rb");
    if (!f) return false;
    bool ok = fread(buf, 1, size_t(size), f) == size_t(size);
    char extra;
    ok = ok && fread(&extra, 1, 1, f) == 0 && !ferror(f);
    fclose(f);
    return ok;
  }

  // One open, one status and the reads of the file itself: no lookup before the reading.
  ReadOutcome ReadWhole(const char* pszType, const char* pszResName, void** data, uint64_t* size) override {
    std::string file;
    if (!Resolve(ResPath(pszType, pszResName), file)) return kResAbsent;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kResAbsent : kResFailed;
    ReadOutcome outcome = ReadOpen(fd, data, size);
    close(fd);
    return outcome;
  }

  std::vector<std::string> ListRes() override {
    std::vector<std::string> files;
    if (!m_folder.empty()) ListFiles(m_folder, "", files);
    return files;
  }

 private:
  bool Resolve(const std::string& rel, std::string& file) const {
    if (m_folder.empty() || !SafeRelative(rel)) return false;
    file = m_folder + "/" + rel;
    return true;
  }

  static ReadOutcome ReadOpen(int fd, void** data, uint64_t* size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return kResFailed;
    if (!S_ISREG(st.st_mode)) return kResAbsent;  // a folder is no resource
    const size_t need = size_t(st.st_size);
    char* buf = static_cast<char*>(malloc(need ? need : 1));
    if (!buf) return kResFailed;
    // The file may change meanwhile: anything but its size as found fails.
    size_t got = 0;
    while (got <= need) {
      char extra;
      ssize_t n = got < need ? read(fd, buf + got, need - got) : read(fd, &extra, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 && got == need) {
        *data = buf;
        *size = need;
        return kResRead;
      }
      if (n <= 0) break;
      got += size_t(n);
    }
    free(buf);
    return kResFailed;
  }

  std::string m_folder;
};

}  // namespace

IResProvider* internal::NewFolderProvider() { return new SResProviderFiles(); }

}  // namespace KUVO
