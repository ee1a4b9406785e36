// The drop target that a host window registers for its native window: it hands each drag to
// the drop target of the window under the point (the nearest one up its parents).
#pragma once
#include <atomic>

#include "kuvo4/SWindow.h"

namespace KUVO {

class SHostWnd;

class SHostDropTarget : public IDropTarget {
 public:
  // Keeps its host by the host's handle: once the host has gone, drags reach nobody.
  explicit SHostDropTarget(SHostWnd* pHost);
  virtual ~SHostDropTarget();
  // The host is going: the drag under way lets go of its target and data.
  void EndDrag() { SetCurrent(nullptr); }

  HRESULT QueryInterface(const GUID& riid, void** ppvObject) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

 private:
  // The drop target for a point on the screen, with a reference; NULL when none.
  IDropTarget* TargetAt(POINTL pt) const;
  void SetCurrent(IDropTarget* target);

  UINT m_hHost;  // the host's container handle
  std::atomic<ULONG> m_refs{1};
  IDropTarget* m_pCurrent = nullptr;  // the target of the drag under way (one reference)
  IDataObject* m_pData = nullptr;     // its data (one reference)
};

}  // namespace KUVO
