// Resource provider over a zip archive, with ZipCrypto and AES entries read with the password of
// the parameter record.
#include <kuvo4/kuvo4.h>

#include <new>

namespace arkfeed {
namespace {

class SZipResProvider : public KUVO::SArchiveResProvider {
 protected:
  bool OpenArchive(const char* path, const char* password, std::vector<Entry>& entries) override {
    if (!m_zip.Open(path, 0, 0, password)) return false;
    for (const KUVO::SZipArchive::Entry& e : m_zip.Entries()) entries.push_back(Entry{e.name, e.size, e.index});
    return true;
  }

  bool ReadEntry(const Entry& e, void* buf) override { return m_zip.Read(e.index, e.size, buf); }

 private:
  KUVO::SZipArchive m_zip;
};

}  // namespace
}  // namespace arkfeed

extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new (std::nothrow) arkfeed::SZipResProvider();
  return *ppObj != nullptr;
}
