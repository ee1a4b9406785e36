#include "kuvo4/SZipArchive.h"

#include <dlfcn.h>
#include <zip.h>

#include <mutex>
#include <new>

namespace KUVO {

namespace {

// libzip (and the crypto library it links) is loaded with the first archive: an application
// that never opens one does not pay for them at start.
// clang-format off
#define KUVO_ZIP_FUNCTIONS(X)                                                              \
  X(zip_discard) X(zip_encryption_method_supported) X(zip_error_fini) X(zip_error_init)  \
  X(zip_fclose) X(zip_fopen_index) X(zip_fread) X(zip_get_num_entries)                   \
  X(zip_open_from_source) X(zip_set_default_password) X(zip_source_file_create)          \
  X(zip_source_free) X(zip_stat_index) X(zip_stat_init)
// clang-format on

struct ZipApi {
#define KUVO_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
  KUVO_ZIP_FUNCTIONS(KUVO_ZIP_MEMBER)
#undef KUVO_ZIP_MEMBER
};

// Null when the library or one of its functions is missing.
const ZipApi* Zip() {
  static ZipApi api;
  static const ZipApi* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = dlopen(KUVO4_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    bool all = true;
#define KUVO_ZIP_LOAD(name)                                          \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && api.name;
    KUVO_ZIP_FUNCTIONS(KUVO_ZIP_LOAD)
#undef KUVO_ZIP_LOAD
    if (all) loaded = &api;  // the library stays loaded for the process's life
  });
  return loaded;
}

}  // namespace

SZipArchive::SZipArchive() : m_zip(nullptr) {}

SZipArchive::~SZipArchive() { Close(); }

void SZipArchive::Close() {
  if (m_zip) Zip()->zip_discard(m_zip);
  m_zip = nullptr;
  m_entries.clear();
}

bool SZipArchive::Open(const char* path, uint64_t start, uint64_t length, const char* password) {
  if (m_zip || !path || !*path) return false;
  const ZipApi* z = Zip();
  if (!z) return false;
  zip_error_t err;
  z->zip_error_init(&err);
  // A length of -1 reads to the end of the file.
  zip_source_t* src = z->zip_source_file_create(path, start, length ? zip_int64_t(length) : -1, &err);
  zip_t* za = src ? z->zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  z->zip_error_fini(&err);
  if (!za) {
    if (src) z->zip_source_free(src);
    return false;
  }
  m_zip = za;
  if (password && *password && z->zip_set_default_password(za, password) != 0) {
    Close();
    return false;
  }
  bool encrypted = false;
  size_t probe = 0;
  zip_int64_t count = z->zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    z->zip_stat_init(&st);
    if (z->zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      continue;
    std::string name = st.name;
    if (name.empty() || name.back() == '/' || name.back() == '\\') continue;  // folder entry
    m_entries.push_back(Entry{name, st.size, zip_uint64_t(i)});
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      if (!z->zip_encryption_method_supported(st.encryption_method, 0)) {
        Close();
        return false;
      }
      // The smallest entry that has content is the cheapest full check of the password.
      uint64_t best = m_entries[probe].size;
      if (!encrypted || (st.size != 0 && (best == 0 || st.size < best))) probe = m_entries.size() - 1;
      encrypted = true;
    }
  }
  // A wrong or missing password shows when an encrypted entry is read to its end (the check
  // value of the header alone lets one wrong password in 256 pass).
  if (encrypted) {
    std::string buf;
    bool ok = password && *password;
    if (ok) {
      try {
        buf.resize(size_t(m_entries[probe].size) + 1);
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
    const Entry& e = m_entries[probe];
    if (!ok || !Read(e.index, e.size, &buf[0])) {
      Close();
      return false;
    }
  }
  return true;
}

bool SZipArchive::Read(uint64_t index, uint64_t size, void* buf) {
  if (!m_zip) return false;
  const ZipApi* z = Zip();
  zip_file_t* f = z->zip_fopen_index(m_zip, index, 0);
  if (!f) return false;
  uint8_t* out = static_cast<uint8_t*>(buf);
  uint64_t got = 0;
  bool ok = true;
  while (got < size) {
    zip_int64_t n = z->zip_fread(f, out + got, size - got);
    if (n <= 0) {
      ok = false;
      break;
    }
    got += uint64_t(n);
  }
  if (ok) {
    uint8_t extra;
    ok = z->zip_fread(f, &extra, 1) == 0;
  }
  if (z->zip_fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace KUVO
