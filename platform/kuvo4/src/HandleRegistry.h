// Handles of the process for objects that others keep without owning them: each holder keeps the
// handle and finds the object again when it needs it, so that one that has gone reads as NULL.
#pragma once
#include <mutex>

#include "kuvo4/THandleTable.h"

namespace KUVO {

// Thread-safe. Handles are counted up; after they wrap, a handle still in use is passed over.
// Never 0 (nothing) nor (UINT)-1 (the window tree's insert marker).
template <class T>
class THandleRegistry {
 public:
  T* Get(UINT handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    T* const* found = m_table.Find(handle);
    return found ? *found : nullptr;
  }
  UINT Add(T* object) {
    std::lock_guard<std::mutex> guard(m_lock);
    UINT handle;
    do {
      handle = ++m_last;
    } while (handle == 0 || handle == (UINT)-1 || m_table.Find(handle));
    m_table.Add(handle, object);
    return handle;
  }
  void Remove(UINT handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_table.Erase(handle);
  }

 private:
  std::mutex m_lock;
  THandleTable<T*> m_table;
  UINT m_last = 0;  // the handle given last
};

}  // namespace KUVO
