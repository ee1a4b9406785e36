// Drops on a host window, handed to the windows' drop targets.
#include "SHostDropTarget.h"

#include <cstring>

#include "kuvo4/SHostWnd.h"
#include "kuvo4/SWindowMgr.h"

namespace KUVO {

// Keeps the handle, not the pointer, and uses 0 when there is no host.
SHostDropTarget::SHostDropTarget(SHostWnd* pHost) : m_hHost(pHost ? pHost->GetContainerHandle() : 0) {}

SHostDropTarget::~SHostDropTarget() { SetCurrent(nullptr); }

HRESULT SHostDropTarget::QueryInterface(const GUID& riid, void** ppvObject) {
  if (!ppvObject) return E_INVALIDARG;
  // Answers IUnknown and IDropTarget only, adding the caller's reference.
  if (memcmp(&riid, &IID_IUnknown, sizeof riid) == 0 || memcmp(&riid, &IID_IDropTarget, sizeof riid) == 0) {
    *ppvObject = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

ULONG SHostDropTarget::Release() {
  // The count is kept in a local because the object may be deleted before the return.
  ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

IDropTarget* SHostDropTarget::TargetAt(POINTL pt) const {
  SHostWnd* host = SHostWnd::FromHandle(m_hHost);
  // With the host gone or without its native window, no target is found.
  if (!host || !host->GetHwnd()) return nullptr;
  POINT client = {pt.x, pt.y};
  // The point comes in screen coordinates; the hit test needs client ones.
  host->ScreenToClient(&client);
  IWindow* root = host->GetIRoot();
  UINT swnd = root->SwndFromPoint(&client, FALSE);
  // Walks up from the window under the point to the first one that has a drop target.
  for (IWindow* w = SWindowMgr::GetWindow(swnd); w; w = w->GetIParent()) {
    if (IDropTarget* target = w->GetDropTarget()) {
      target->AddRef();
      return target;
    }
  }
  return nullptr;
}

void SHostDropTarget::SetCurrent(IDropTarget* target) {
  // SetCurrent takes over the caller's reference; passing NULL also lets go of the data.
  if (m_pCurrent) m_pCurrent->Release();
  m_pCurrent = target;
  if (!target && m_pData) {
    m_pData->Release();
    m_pData = nullptr;
  }
}

HRESULT SHostDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  // Drops anything left from an earlier drag before taking the new data.
  SetCurrent(nullptr);
  if (pDataObj) {
    pDataObj->AddRef();
    m_pData = pDataObj;
  }
  IDropTarget* target = TargetAt(pt);
  if (!target) {
    if (pdwEffect) *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  SetCurrent(target);
  return target->DragEnter(pDataObj, grfKeyState, pt, pdwEffect);
}

HRESULT SHostDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  IDropTarget* target = TargetAt(pt);
  // TargetAt's reference is either handed to SetCurrent or released at the else branch.
  if (target != m_pCurrent) {
    // The drag moved onto another window: the one it left is told, the new one entered.
    IDataObject* data = m_pData;
    // The extra reference outlives SetCurrent(nullptr), which releases m_pData, and becomes
    // m_pData's own again.
    if (data) data->AddRef();
    if (m_pCurrent) m_pCurrent->DragLeave();
    SetCurrent(nullptr);
    m_pData = data;
    if (target) {
      SetCurrent(target);
      // The new target enters on a copy of the effect; the caller's value is set by DragOver
      // below.
      DWORD effect = pdwEffect ? *pdwEffect : DROPEFFECT_NONE;
      target->DragEnter(m_pData, grfKeyState, pt, &effect);
    }
  } else if (target) {
    target->Release();
  }
  if (!m_pCurrent) {
    if (pdwEffect) *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  return m_pCurrent->DragOver(grfKeyState, pt, pdwEffect);
}

HRESULT SHostDropTarget::DragLeave() {
  HRESULT hr = m_pCurrent ? m_pCurrent->DragLeave() : S_OK;
  SetCurrent(nullptr);
  return hr;
}

HRESULT SHostDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  IDropTarget* target = m_pCurrent;
  // A reference of its own, since SetCurrent releases the current one.
  if (target) target->AddRef();
  SetCurrent(nullptr);
  // A drop without an entered target falls back to a hit test at the drop point.
  if (!target) target = TargetAt(pt);
  if (!target) {
    if (pdwEffect) *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT hr = target->Drop(pDataObj, grfKeyState, pt, pdwEffect);
  target->Release();
  return hr;
}

}  // namespace KUVO
