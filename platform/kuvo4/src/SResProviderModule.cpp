// A resource provider over the resources of a module (a shared library or the executable).
//
// A module's resources are a zip archive appended to its file: `cat libfoo.so res.zip > out.so`
// (or `zip -A`, which makes the offsets absolute; both work). The archive is found through its
// end-of-central-directory record, which must end the file (an archive comment is allowed);
// libzip then reads it from where it starts inside the file. Zip64 archives are not looked for.
//
// Init(wParam, lParam): lParam 1: wParam is the address of the module file's path (system code
// page); lParam 0: wParam is a module handle (NULL: the executable), whose file is looked up.
//
// The resource (type, name) is the entry "type/name"; a NULL or empty type names the entry by its
// full path. Folder entries are no resources.
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"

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

class SResProviderModule : public TObjRefImpl<IResProvider> {
 public:
  ~SResProviderModule() override {
    if (m_zip) zip_discard(m_zip);
  }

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
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_zip) return FALSE;  // an open provider keeps its module
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return FALSE;
    struct stat st;
    uint64_t start = 0;
    bool found = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && FindAppendedZip(f, (uint64_t)st.st_size, &start);
    fclose(f);
    if (!found) return FALSE;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_file_create(path.c_str(), start, (zip_int64_t)((uint64_t)st.st_size - start), &err);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (!za) {
      if (src) zip_source_free(src);
      zip_error_fini(&err);
      return FALSE;
    }
    zip_error_fini(&err);
    std::vector<Entry> entries;
    zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; i++) {
      zip_stat_t zs;
      zip_stat_init(&zs);
      if (zip_stat_index(za, (zip_uint64_t)i, 0, &zs) != 0 || !(zs.valid & ZIP_STAT_NAME) ||
          !(zs.valid & ZIP_STAT_SIZE))
        continue;
      std::string name = zs.name;
      if (name.empty() || name.back() == '/') continue;
      entries.push_back(Entry{name, zs.size, (zip_uint64_t)i});
    }
    m_zip = za;
    m_entries.swap(entries);
    for (size_t i = 0; i < m_entries.size(); i++) m_index.emplace(m_entries[i].name, i);
    return TRUE;
  }

  BOOL HasResource(const char* pszType, const char* pszResName) override {
    return Find(pszType, pszResName) != nullptr;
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
    const Entry* e = Find(pszType, pszResName);
    return e ? (unsigned long)e->size : 0;
  }

  BOOL GetRawBuffer(const char* pszType, const char* pszResName, void* pBuf, unsigned long size) override {
    const Entry* e = Find(pszType, pszResName);
    if (!e || (!pBuf && e->size != 0) || size < e->size) return FALSE;
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadEntry(*e, pBuf) ? TRUE : FALSE;
  }

  void EnumResource(EnumResCallback funEnumCB, LPARAM lp) override {
    if (!funEnumCB) return;
    for (const Entry& e : Entries()) {
      size_t slash = e.name.find('/');
      std::string type = slash == std::string::npos ? std::string() : e.name.substr(0, slash);
      std::string name = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
      if (!funEnumCB(type.c_str(), name.c_str(), lp)) break;
    }
  }

  void EnumFile(FunEnumFile funEnumFile, void* ctx) override {
    if (!funEnumFile) return;
    for (const Entry& e : Entries())
      if (!funEnumFile(e.name.c_str(), ctx)) break;
  }

 private:
  struct Entry {
    std::string name;
    uint64_t size;
    zip_uint64_t index;
  };

  // The entries never change once open; a copy keeps callbacks free to use the provider.
  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
  }

  const Entry* Find(const char* pszType, const char* pszResName) {
    if (!pszResName || !*pszResName) return nullptr;
    std::string key = (pszType && *pszType) ? std::string(pszType) + "/" + pszResName : std::string(pszResName);
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
  }

  bool Read(const char* pszType, const char* pszResName, std::string& out) {
    const Entry* e = Find(pszType, pszResName);
    if (!e) return false;
    out.assign((size_t)e->size, '\0');
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadEntry(*e, &out[0]);
  }

  // Caller holds m_lock.
  bool ReadEntry(const Entry& e, void* buf) {
    zip_file_t* f = zip_fopen_index(m_zip, e.index, 0);
    if (!f) return false;
    unsigned char* out = static_cast<unsigned char*>(buf);
    uint64_t got = 0;
    bool ok = true;
    while (got < e.size) {
      zip_int64_t n = zip_fread(f, out + got, e.size - got);
      if (n <= 0) {
        ok = false;
        break;
      }
      got += (uint64_t)n;
    }
    if (ok) {
      unsigned char extra;
      ok = zip_fread(f, &extra, 1) == 0;  // reading to the end checks the CRC
    }
    if (zip_fclose(f) != 0) ok = false;
    return ok;
  }

  std::mutex m_lock;
  zip_t* m_zip = nullptr;
  std::vector<Entry> m_entries;
  std::unordered_map<std::string, size_t> m_index;
};

}  // namespace

IResProvider* internal::NewModuleProvider() { return new SResProviderModule(); }

}  // namespace KUVO
