// The base of the providers over an archive (zip, 7z, resources appended to a module): the
// archive's file entries, listed once when it opens, looked up by path. Backslashes in names
// count as '/'; the exact name is tried first, then the same name ignoring ASCII case.
#pragma once
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "SResProviderBase.h"

namespace KUVO {

class KUVO_EXPORT SArchiveResProvider : public SResProviderBase {
 public:
  SArchiveResProvider();
  ~SArchiveResProvider() override;

  // wParam is the address of an ArchiveProviderParams (type 0: the archive file at its path).
  // A provider opens one archive, once.
  BOOL Init(WPARAM wParam, LPARAM lParam) override;

 protected:
  struct Entry {
    std::string name;  // as the archive has it
    uint64_t size;
    uint64_t index;  // where the back end finds it
  };

  // Opens the archive and lists its file entries in archive order. Called once, under m_lock.
  virtual bool OpenArchive(const char* path, const char* password, std::vector<Entry>& entries) = 0;
  // Reads the whole entry (e.size bytes) into buf; false on any error. Called under m_lock.
  virtual bool ReadEntry(const Entry& e, void* buf) = 0;
  // Opens the archive through OpenArchive; false when one is open already or it fails. Images
  // decode with `render` when given.
  bool Open(const char* path, const char* password, IRenderFactory* render = nullptr);

  bool StatRes(const std::string& path, uint64_t* size) override;
  bool ReadRes(const std::string& path, void* buf, uint64_t size) override;
  std::vector<std::string> ListRes() override;
  IRenderFactory* RefRenderFactory() override;

  std::mutex m_lock;

 private:
  const Entry* Find(const std::string& path) const;

  std::atomic<bool> m_open;
  // Never change once m_open is set, so lookups need no lock.
  std::vector<Entry> m_entries;  // names with '/' for '\'
  std::unordered_map<std::string, size_t> m_exact;
  std::unordered_map<std::string, size_t> m_nocase;  // first entry of each lower-cased name
  SAutoRefPtr<IRenderFactory> m_render;
};

}  // namespace KUVO
