// Drag and drop: windows' drop targets, the data object of a file drop, the dropped-file list
// queries, and the test entry that drops files onto a window.
#include <string.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "queue.h"

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDataObject = {0x0000010e, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

namespace marplo {

namespace {

// One lock guards both the target map and the list map; it is heap-allocated and never destroyed,
// like the maps.
std::mutex& drop_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}
// Guarded by drop_mutex(); never destroyed (thread exits may run after static destructors).
std::map<uintptr_t, IDropTarget*>& targets() {
  static auto* t = new std::map<uintptr_t, IDropTarget*>();
  return *t;
}
// The dropped-file lists that data objects serve (locked addresses and sizes): the queries read
// only these, never an address they do not know.
std::map<const void*, size_t>& lists() {
  static auto* l = new std::map<const void*, size_t>();
  return *l;
}

// Compares the whole GUID byte for byte, so any differing field gives false.
bool same_iid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

// The data object of one file drop: the list as a DROPFILES block in global memory, served as
// CF_HDROP and as format 1. The memory stays with the object; receivers do not free it.
class FileDropData : public IDataObject {
 public:
  // Null entries are skipped, each name ends with its own NUL and one more NUL ends the list. For
  // example, {"a","bc"} gives "a\0bc\0\0", 6 bytes, so size is sizeof(DROPFILES) + 6. With count 0
  // the list is a single NUL.
  FileDropData(const char* const* files, UINT count, POINT pt) {
    std::string names;
    for (UINT i = 0; i < count; i++) {
      if (!files[i]) continue;
      names.append(files[i]);
      names.push_back('\0');
    }
    names.push_back('\0');
    size_t size = sizeof(DROPFILES) + names.size();
    // If allocation or locking fails, m_list stays null, ok() is false and nothing is registered
    // in lists().
    m_mem = GlobalAlloc(GMEM_MOVEABLE, size);
    m_list = m_mem ? GlobalLock(m_mem) : nullptr;
    if (m_list) {
      // pFiles points just past the header. The last FALSE marks the names as narrow characters.
      DROPFILES head{DWORD(sizeof(DROPFILES)), pt, FALSE, FALSE};
      memcpy(m_list, &head, sizeof head);
      memcpy(static_cast<char*>(m_list) + sizeof head, names.data(), names.size());
      // Registering the locked address is what lets DragQueryFileA and DragQueryPoint accept this
      // pointer as an HDROP.
      std::lock_guard<std::mutex> lock(drop_mutex());
      lists()[m_list] = size;
    }
  }
  // The list is unregistered under the lock before the memory is freed, so a query holding the
  // lock never reads a freed block.
  virtual ~FileDropData() {
    if (m_list) {
      std::lock_guard<std::mutex> lock(drop_mutex());
      lists().erase(m_list);
    }
    if (m_mem) {
      GlobalUnlock(m_mem);
      GlobalFree(m_mem);
    }
  }
  bool ok() const { return m_list != nullptr; }

  HRESULT QueryInterface(const GUID& riid, void** ppv) override {
    if (!ppv) return E_INVALIDARG;
    if (same_iid(riid, IID_IUnknown) || same_iid(riid, IID_IDataObject)) {
      *ppv = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1, so the creator holds the first reference. The Release that brings it to
  // 0 deletes the object.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  // GetData only hands out a handle after QueryGetData accepts the request. The handle is m_mem
  // itself and stays valid only while this object lives.
  HRESULT GetData(FORMATETC* fmt, STGMEDIUM* medium) override {
    HRESULT hr = QueryGetData(fmt);
    if (FAILED(hr)) return hr;
    if (!medium) return E_INVALIDARG;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = m_mem;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_FAIL; }
  // A request is accepted for CF_HDROP or CF_TEXT when TYMED_HGLOBAL is among the requested media.
  // It is refused when the allocation failed.
  HRESULT QueryGetData(FORMATETC* fmt) override {
    if (!fmt || !m_mem) return E_INVALIDARG;
    if (fmt->cfFormat != CF_HDROP && fmt->cfFormat != CF_TEXT) return DV_E_FORMATETC;
    if (!(fmt->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_FAIL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_FAIL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    if (out) *out = nullptr;
    return E_FAIL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_FAIL; }
  HRESULT DUnadvise(DWORD) override { return E_FAIL; }
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
    if (out) *out = nullptr;
    return E_FAIL;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  HANDLE m_mem = nullptr;
  void* m_list = nullptr;
};

// The names of a known list, or false.
bool list_names(HDROP hDrop, std::vector<std::string>* names, POINT* pt) {
  std::lock_guard<std::mutex> lock(drop_mutex());
  auto it = lists().find(hDrop);
  if (it == lists().end()) return false;
  const char* base = static_cast<const char*>(hDrop);
  size_t size = it->second;
  DROPFILES head;
  memcpy(&head, base, sizeof head);
  if (pt) *pt = head.pt;
  if (!names) return true;
  // The walk stops at the block end or at an empty name. strnlen is bounded by the bytes left, so
  // an unterminated name ends at the block end. For "a\0bc\0\0" it yields "a", then "bc", then
  // stops at the final NUL.
  for (size_t at = head.pFiles; at < size && base[at];) {
    size_t len = strnlen(base + at, size - at);
    names->emplace_back(base + at, len);
    at += len + 1;
  }
  return true;
}

// The AddRef happens under the lock, so the target survives a concurrent revoke until the caller
// releases it.
IDropTarget* ref_target(HWND hwnd) {
  std::lock_guard<std::mutex> lock(drop_mutex());
  auto it = targets().find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == targets().end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

}  // namespace

// The entry is removed under the lock, but Release runs after unlocking, so a target destroyed
// there never runs while drop_mutex is held. An unknown window is ignored.
void revoke_drop_target(uintptr_t hwnd) {
  IDropTarget* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(drop_mutex());
    auto it = targets().find(hwnd);
    if (it == targets().end()) return;
    gone = it->second;
    targets().erase(it);
  }
  gone->Release();
}

}  // namespace marplo

using namespace marplo;

extern "C" {

// The map keeps its own reference. A second registration for the same window fails instead of
// replacing the first.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget) {
  if (!pDropTarget) return E_INVALIDARG;
  if (!find_window(hwnd)) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard<std::mutex> lock(drop_mutex());
  auto key = reinterpret_cast<uintptr_t>(hwnd);
  if (targets().count(key)) return DRAGDROP_E_ALREADYREGISTERED;
  pDropTarget->AddRef();
  targets()[key] = pDropTarget;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  if (!find_window(hwnd)) return DRAGDROP_E_INVALIDHWND;
  {
    std::lock_guard<std::mutex> lock(drop_mutex());
    if (!targets().count(reinterpret_cast<uintptr_t>(hwnd))) return DRAGDROP_E_NOTREGISTERED;
  }
  revoke_drop_target(reinterpret_cast<uintptr_t>(hwnd));
  return S_OK;
}

// An index of 0xFFFFFFFF returns the count, and a null buffer returns the name length. Otherwise
// the name is cut to size-1 characters and terminated. For example, "report.txt" with size 5
// copies "repo" and returns 4.
UINT DragQueryFileA(HDROP hDrop, UINT index, char* buffer, UINT size) {
  std::vector<std::string> names;
  if (!hDrop || !list_names(hDrop, &names, nullptr)) return 0;
  if (index == 0xFFFFFFFFu) return UINT(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  if (!buffer) return UINT(name.size());
  if (size == 0) return 0;
  size_t n = std::min(name.size(), size_t(size) - 1);
  memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return UINT(n);
}

// The point is the one stored in DROPFILES, which MarploDropFiles makes relative to the window
// rectangle.
BOOL DragQueryPoint(HDROP hDrop, POINT* pt) {
  POINT p{0, 0};
  if (!hDrop || !list_names(hDrop, nullptr, &p)) return FALSE;
  if (pt) *pt = p;
  return TRUE;
}

// DragFinish does nothing because the list's memory is freed when the data object's last reference
// goes.
void DragFinish(HDROP) {}

// The calls run as DragEnter, DragOver, then either Drop or DragLeave. The target gets x,y
// unchanged, while DROPFILES stores them relative to the window rectangle. For example, a window
// at left 100, top 50 with a drop at (130,70) stores (30,20).
HRESULT MarploDropFiles(HWND hwnd, int x, int y, const char* const* files, UINT count, DWORD keyState, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_NONE;
  if (count && !files) return E_INVALIDARG;
  RECT rc{0, 0, 0, 0};
  if (!GetWindowRect(hwnd, &rc)) return DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = ref_target(hwnd);
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  FileDropData* data = new FileDropData(files, count, POINT{x - rc.left, y - rc.top});
  HRESULT hr = data->ok() ? S_OK : E_OUTOFMEMORY;
  POINTL pt{x, y};
  DWORD eff = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (SUCCEEDED(hr)) hr = target->DragEnter(data, keyState, pt, &eff);
  if (SUCCEEDED(hr)) {
    // The full set of effects is offered again because DragEnter may have narrowed eff.
    eff = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    hr = target->DragOver(keyState, pt, &eff);
  }
  if (SUCCEEDED(hr) && eff != DROPEFFECT_NONE) {
    hr = target->Drop(data, keyState, pt, &eff);
  } else {
    target->DragLeave();
    // A target that refused the drop reports DROPEFFECT_NONE to the caller.
    if (SUCCEEDED(hr)) eff = DROPEFFECT_NONE;
  }
  if (effect) *effect = eff;
  // Only this function's references are dropped. A target that kept the data object keeps it
  // alive.
  data->Release();
  target->Release();
  return hr;
}

}  // extern "C"
