// Resource provider over a 7z archive (libarchive). libarchive reads 7z as a stream, so one
// reader is kept open and moved forward: reading the entries in archive order (as EnumFile
// does) decodes the archive once; going back reopens it. Encrypted archives are refused, as
// libarchive cannot decrypt them.
#include <archive.h>
#include <archive_entry.h>
#include <kuvo4/kuvo4.h>

#include <new>

namespace arkfeed {
namespace {

class S7zResProvider : public KUVO::SArchiveResProvider {
 public:
  ~S7zResProvider() override { CloseReader(); }

 protected:
  bool OpenArchive(const char* path, const char* /*password*/, std::vector<Entry>& entries) override {
    m_path = path;
    archive* a = NewReader();
    if (!a) return false;
    bool ok = true;
    for (uint64_t ordinal = 0;; ++ordinal) {
      archive_entry* entry = nullptr;
      int r = archive_read_next_header(a, &entry);
      if (r == ARCHIVE_EOF) break;
      // An encrypted header fails here; encrypted content is marked on its entries.
      if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || archive_entry_is_encrypted(entry)) {
        ok = false;
        break;
      }
      if (archive_entry_filetype(entry) != AE_IFREG) continue;
      const char* name = archive_entry_pathname_utf8(entry);
      if (!name) name = archive_entry_pathname(entry);
      if (!name || !*name) continue;
      uint64_t size = archive_entry_size_is_set(entry) ? uint64_t(archive_entry_size(entry)) : 0;
      entries.push_back(Entry{name, size, ordinal});
    }
    if (ok && archive_read_has_encrypted_entries(a) > 0) ok = false;
    archive_read_free(a);
    return ok;
  }

  bool ReadEntry(const Entry& e, void* buf) override {
    if (!SeekTo(e.index)) return false;
    m_consumed = true;
    uint8_t* out = static_cast<uint8_t*>(buf);
    uint64_t got = 0;
    while (got < e.size) {
      la_ssize_t n = archive_read_data(m_reader, out + got, size_t(e.size - got));
      if (n <= 0) {
        CloseReader();
        return false;
      }
      got += uint64_t(n);
    }
    uint8_t extra;
    if (archive_read_data(m_reader, &extra, 1) != 0) {  // more than recorded, or an error
      CloseReader();
      return false;
    }
    return true;
  }

 private:
  archive* NewReader() {
    archive* a = archive_read_new();
    if (!a) return nullptr;
    if (archive_read_support_format_7zip(a) != ARCHIVE_OK ||
        archive_read_open_filename(a, m_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
      archive_read_free(a);
      return nullptr;
    }
    return a;
  }

  void CloseReader() {
    if (m_reader) archive_read_free(m_reader);
    m_reader = nullptr;
    m_next = 0;
    m_consumed = false;
  }

  // Positions the reader on the header of entry `ordinal`, with its data still unread.
  bool SeekTo(uint64_t ordinal) {
    if (m_reader && (ordinal + 1 < m_next || (ordinal + 1 == m_next && m_consumed))) CloseReader();
    if (!m_reader) {
      m_reader = NewReader();
      if (!m_reader) return false;
    }
    while (m_next <= ordinal) {
      archive_entry* entry = nullptr;
      int r = archive_read_next_header(m_reader, &entry);
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        CloseReader();
        return false;
      }
      ++m_next;
      m_consumed = false;
    }
    return true;
  }

  std::string m_path;
  archive* m_reader = nullptr;
  uint64_t m_next = 0;      // headers read so far: the reader sits on entry m_next - 1
  bool m_consumed = false;  // the data of that entry was read
};

}  // namespace
}  // namespace arkfeed

extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new (std::nothrow) arkfeed::S7zResProvider();
  return *ppObj != nullptr;
}
