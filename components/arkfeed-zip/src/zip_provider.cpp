// Resource provider over a zip archive (libzip), with ZipCrypto and AES entries read with the
// password of the parameter record.
#include <zip.h>

#include "archive_provider.h"

namespace arkfeed {
namespace {

class SZipResProvider : public ArchiveProviderBase {
 public:
  ~SZipResProvider() override {
    if (m_zip) zip_discard(m_zip);
  }

 protected:
  bool OpenArchive(const char* path, const char* password) override {
    int err = 0;
    zip_t* za = zip_open(path, ZIP_RDONLY, &err);
    if (!za) return false;
    if (password && *password && zip_set_default_password(za, password) != 0) {
      zip_discard(za);
      return false;
    }
    m_zip = za;
    zip_int64_t count = zip_get_num_entries(za, 0);
    bool encrypted = false;
    size_t probe = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
          !(st.valid & ZIP_STAT_SIZE))
        continue;
      std::string name = Normalize(st.name);
      if (name.empty() || name.back() == '/') continue;  // folder entry
      m_entries.push_back(Entry{name, st.size, zip_uint64_t(i)});
      if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        if (!zip_encryption_method_supported(st.encryption_method, 0)) return Fail();
        // The smallest entry that has content is the cheapest full check of the password.
        size_t idx = m_entries.size() - 1;
        uint64_t best = m_entries[probe].size;
        bool better = st.size != 0 && (best == 0 || st.size < best);
        if (!encrypted || better) probe = idx;
        encrypted = true;
      }
    }
    // A wrong or missing password shows when an encrypted entry is read to its end (the check
    // value of the header alone lets one wrong password in 256 pass).
    if (encrypted) {
      if (!password || !*password) return Fail();
      const Entry& e = m_entries[probe];
      std::vector<uint8_t> buf;
      try {
        buf.resize(size_t(e.size) + 1);
      } catch (const std::bad_alloc&) {
        return Fail();
      }
      if (!ReadEntry(e, buf.data())) return Fail();
    }
    return true;
  }

  bool ReadEntry(const Entry& e, void* buf) override {
    zip_file_t* f = zip_fopen_index(m_zip, e.index, 0);
    if (!f) return false;
    uint8_t* out = static_cast<uint8_t*>(buf);
    uint64_t got = 0;
    bool ok = true;
    while (got < e.size) {
      zip_int64_t n = zip_fread(f, out + got, e.size - got);
      if (n <= 0) {
        ok = false;
        break;
      }
      got += uint64_t(n);
    }
    // Reading on to the end makes libzip check the CRC (and the AES authentication code), and
    // shows an entry that holds more than its recorded size.
    if (ok) {
      uint8_t extra;
      ok = zip_fread(f, &extra, 1) == 0;
    }
    if (zip_fclose(f) != 0) ok = false;
    return ok;
  }

 private:
  bool Fail() {
    zip_discard(m_zip);
    m_zip = nullptr;
    return false;
  }

  zip_t* m_zip = nullptr;
};

}  // namespace
}  // namespace arkfeed

extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new (std::nothrow) arkfeed::SZipResProvider();
  return *ppObj != nullptr;
}
