// The framework's window container bases: the handle by which a container's windows find it, and
// what host windows add to it.
#pragma once
#include <map>

#include "ISwndContainer.h"
#include "SWndHandle.h"

namespace KUVO {

// A container of the framework (a host window, an item panel). Its windows keep its handle, not its
// address: a window can outlive its container (a script keeps it, or it was taken out of the tree),
// and then finds no container. The handle is given up when the container ends, or earlier by a
// container whose windows should stop reaching it before it has ended (RetireContainerHandle).
class KUVO_EXPORT SwndContainerBase : public ISwndContainer {
 public:
  SwndContainerBase();
  virtual ~SwndContainerBase();
  SwndContainerBase(const SwndContainerBase&) = delete;
  SwndContainerBase& operator=(const SwndContainerBase&) = delete;

  UINT GetContainerHandle() const { return m_hContainer; }
  // The container of a handle, NULL once it has ended (or retired the handle).
  static ISwndContainer* FromHandle(UINT hContainer);
  // The handle of a container: 0 for NULL, or for a container that is not one of the framework's
  // (a window cannot keep one it could not find again).
  static UINT HandleOf(ISwndContainer* pContainer);

 protected:
  void RetireContainerHandle();

 private:
  UINT m_hContainer;
};

// Keyboard accelerators of a host. A window is kept by its handle: one that has gone finds none.
class SAcceleratorMgr : public IAcceleratorMgr {
 public:
  BOOL RegisterAccelerator(DWORD dwAccel, IWindow* pTarget) override {
    if (!pTarget || !pTarget->GetSwnd()) return FALSE;
    m_accels[dwAccel] = SWndHandle(pTarget);
    return TRUE;
  }
  BOOL UnregisterAccelerator(DWORD dwAccel) override { return m_accels.erase(dwAccel) ? TRUE : FALSE; }
  IWindow* FindAccelerator(DWORD dwAccel) const override {
    auto it = m_accels.find(dwAccel);
    return it == m_accels.end() ? NULL : it->second.Get();
  }

 private:
  std::map<DWORD, SWndHandle> m_accels;
};

// Holds the accelerator manager by value; a host has no window finder. The host window implements
// the rest of ISwndContainer.
class KUVO_EXPORT SwndContainerImpl : public SwndContainerBase {
 public:
  void FrameToHost(tagRECT*) const override {}
  IAcceleratorMgr* GetAcceleratorMgr() override { return &m_accelMgr; }
  ISwndFinder* GetSwndFinder() override { return NULL; }

 protected:
  SAcceleratorMgr m_accelMgr;
};

}  // namespace KUVO
