// Reads the file entries of a zip archive (libzip): a whole file, or a byte range of one (an
// archive appended to another file). Entries encrypted with ZipCrypto or AES read with the
// archive's password. Not thread-safe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kuvo4_def.h"

struct zip;

namespace KUVO {

class KUVO_EXPORT SZipArchive {
 public:
  struct Entry {
    std::string name;  // as stored, UTF-8
    uint64_t size;
    uint64_t index;  // the entry's index in the archive
  };

  SZipArchive();
  ~SZipArchive();
  SZipArchive(const SZipArchive&) = delete;
  SZipArchive& operator=(const SZipArchive&) = delete;

  // Opens the archive held by `length` bytes of the file from `start` (0: to the end of the
  // file). With encrypted entries, the password is checked by reading one to its end. False
  // when the bytes hold no zip archive, when an entry uses an unknown encryption, or when the
  // password is missing or wrong, or when an archive is open already.
  bool Open(const char* path, uint64_t start = 0, uint64_t length = 0, const char* password = nullptr);
  // The file entries (folders left out), in archive order.
  const std::vector<Entry>& Entries() const { return m_entries; }
  // Reads the whole entry at `index` (`size` bytes, as listed) into buf. Reading on to the end
  // checks the CRC (and the AES authentication code) and shows an entry that holds more than
  // its recorded size.
  bool Read(uint64_t index, uint64_t size, void* buf);
  void Close();

 private:
  zip* m_zip;
  std::vector<Entry> m_entries;
};

}  // namespace KUVO
