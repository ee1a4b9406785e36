// The framework's window container base of host windows.
#pragma once
#include <map>

#include "ISwndContainer.h"

namespace KUVO {

class SAcceleratorMgr : public IAcceleratorMgr {
 public:
  BOOL RegisterAccelerator(DWORD dwAccel, IWindow* pTarget) override {
    if (!pTarget) return FALSE;
    m_accels[dwAccel] = pTarget;
    return TRUE;
  }
  BOOL UnregisterAccelerator(DWORD dwAccel) override { return m_accels.erase(dwAccel) ? TRUE : FALSE; }
  IWindow* FindAccelerator(DWORD dwAccel) const override {
    auto it = m_accels.find(dwAccel);
    return it == m_accels.end() ? NULL : it->second;
  }

 private:
  std::map<DWORD, IWindow*> m_accels;  // not counted: a window unregisters before it goes
};

// Holds the accelerator manager by value and the window finder by pointer; the host window
// implements the rest of ISwndContainer.
class SwndContainerImpl : public ISwndContainer {
 public:
  SwndContainerImpl() : m_pFinder(NULL) {}
  virtual ~SwndContainerImpl() {}

  void FrameToHost(tagRECT*) const override {}
  IAcceleratorMgr* GetAcceleratorMgr() override { return &m_accelMgr; }
  ISwndFinder* GetSwndFinder() override { return m_pFinder; }

 protected:
  SAcceleratorMgr m_accelMgr;
  ISwndFinder* m_pFinder;
};

}  // namespace KUVO
