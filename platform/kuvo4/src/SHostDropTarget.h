// The drop target that a host window registers for its native window: it hands each drag to
// the drop target of the window under the point (the nearest one up its parents).
#pragma once
#include <atomic>

#include "kuvo4/SWindow.h"

namespace KUVO {

class SHostWnd;

class SHostDropTarget : public IDropTarget {
 public:
  explicit SHostDropTarget(SHostWnd* pHost) : m_pHost(pHost) {}
  virtual ~SHostDropTarget();
  // The host is going: drags reach nobody from now on.
  void Detach();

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

  SHostWnd* m_pHost;
  std::atomic<ULONG> m_refs{1};
  IDropTarget* m_pCurrent = nullptr;  // the target of the drag under way (one reference)
  IDataObject* m_pData = nullptr;     // its data (one reference)
};

}  // namespace KUVO
