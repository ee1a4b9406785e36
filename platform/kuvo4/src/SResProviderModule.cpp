// A resource provider over the resources of a module (a shared library or the executable).
//
// A module's resources are a zip archive appended to its file: `cat libfoo.so res.zip > out.so`
// (or `zip -A`, which makes the offsets absolute; both work). The archive is found through its
// end-of-central-directory record, which must end the file (an archive comment is allowed);
// it is then read from where it starts inside the file. Zip64 archives are not looked for.
//
// Init(wParam, lParam): lParam 1: wParam is the address of the module file's path (system code
// page); lParam 0: wParam is a module handle (NULL: the executable), whose file is looked up.
#include <sys/stat.h>

#include <cstdio>

#include "internal.h"
#include "kuvo4/SArchiveResProvider.h"
#include "kuvo4/SZipArchive.h"

namespace KUVO {

namespace {

const size_t kEocdSize = 22;
const size_t kMaxComment = 0xFFFF;

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Where the appended archive starts inside the file; false when the file ends with none.
bool FindAppendedZip(FILE* f, uint64_t fileSize, uint64_t* start) {
  if (fileSize < kEocdSize) return false;
  size_t tail = (size_t)(fileSize < kEocdSize + kMaxComment ? fileSize : kEocdSize + kMaxComment);
  std::vector<unsigned char> buf(tail);
  if (fseeko(f, (off_t)(fileSize - tail), SEEK_SET) != 0 || fread(buf.data(), 1, tail, f) != tail) return false;
  for (size_t i = tail - kEocdSize + 1; i-- > 0;) {
    const unsigned char* p = &buf[i];
    if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6) continue;
    // The record (with its comment) must end the file exactly.
    if (i + kEocdSize + Le16(p + 20) != tail) continue;
    uint64_t eocdPos = fileSize - tail + i;
    uint64_t cdSize = Le32(p + 12), cdOffset = Le32(p + 16);
    if (cdSize + cdOffset > eocdPos) return false;
    *start = eocdPos - cdSize - cdOffset;
    return true;
  }
  return false;
}

class SResProviderModule : public SArchiveResProvider {
 public:
  BOOL Init(WPARAM wParam, LPARAM lParam) override {
    std::string path;
    if (lParam == 0) {
      char buf[1000];
      DWORD n = GetModuleFileNameA(reinterpret_cast<HMODULE>(wParam), buf, sizeof(buf));
      if (n == 0 || n >= sizeof(buf)) return FALSE;
      path = buf;
    } else {
      const char* p = reinterpret_cast<const char*>(wParam);
      if (!p || !*p) return FALSE;
      path = p;
    }
    return Open(path.c_str(), nullptr) ? TRUE : FALSE;
  }

 protected:
  bool OpenArchive(const char* path, const char*, std::vector<Entry>& entries) override {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    struct stat st;
    uint64_t start = 0;
    bool found = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && FindAppendedZip(f, (uint64_t)st.st_size, &start);
    fclose(f);
    if (!found || !m_zip.Open(path, start, (uint64_t)st.st_size - start)) return false;
    for (const SZipArchive::Entry& e : m_zip.Entries()) entries.push_back(Entry{e.name, e.size, e.index});
    return true;
  }

  bool ReadEntry(const Entry& e, void* buf) override { return m_zip.Read(e.index, e.size, buf); }

 private:
  SZipArchive m_zip;
};

}  // namespace

IResProvider* internal::NewModuleProvider() { return new SResProviderModule(); }

}  // namespace KUVO
