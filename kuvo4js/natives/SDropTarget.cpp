/*
 * Lets a script receive file drops. Every drag is offered the link effect. On a drop, the file
 * list is taken from the data object, locked and stored in drop_ while onDrop runs with the file
 * count, and then released. The script reads each name through GetDropFileName, which answers only
 * while drop_ is set, that is during onDrop.
 */
#include "SDropTarget.h"

#include <cstring>

namespace {
// Given this index, DragQueryFileA returns the number of files instead of a name.
constexpr UINT kCountQuery = 0xFFFFFFFF;
}

SDropTarget::SDropTarget(JSContext* ctx) : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandler, {&onDrop}) {}

SDropTarget::~SDropTarget() = default;

ULONG SDropTarget::Release() {
  // The object deletes itself on the last release. The count returned was read before the delete.
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT SDropTarget::QueryInterface(const GUID& riid, void** ppvObject) {
  if (!ppvObject) return E_NOINTERFACE;
  // Only IUnknown is answered. Any other interface id gets a null pointer and E_NOINTERFACE.
  if (std::memcmp(&riid, &IID_IUnknown, sizeof(GUID)) == 0) {
    *ppvObject = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppvObject = nullptr;
  return E_NOINTERFACE;
}

HRESULT SDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* pdwEffect) {
  if (pdwEffect) *pdwEffect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT SDropTarget::DragOver(DWORD, POINTL, DWORD* pdwEffect) {
  if (pdwEffect) *pdwEffect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT SDropTarget::Drop(IDataObject* pDataObj, DWORD, POINTL, DWORD* pdwEffect) {
  if (!pDataObj) return S_FALSE;
  FORMATETC format = {1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  // A data object without this format refuses the drop and leaves pdwEffect unchanged.
  if (FAILED(pDataObj->GetData(&format, &medium))) return S_FALSE;
  HDROP list = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (!list) return S_FALSE;
  HDROP outer = drop_;  // a drop inside onDrop keeps the outer one's list for when it returns
  drop_ = list;
  // The script gets only the count. Names must be read during this call, because drop_ is restored
  // right after.
  if (onDrop.IsFunction()) Invoke(onDrop, static_cast<int>(DragQueryFileA(list, kCountQuery, nullptr, 0)));
  DragFinish(list);
  drop_ = outer;
  GlobalUnlock(medium.hGlobal);
  if (pdwEffect) *pdwEffect = DROPEFFECT_LINK;
  return S_OK;
}

int SDropTarget::GetDropFileName(int index, KUVO::IStringA* out) {
  if (!drop_ || !out) return 0;
  UINT count = DragQueryFileA(drop_, kCountQuery, nullptr, 0);
  // For example, with 3 files, indexes 0 to 2 are read, while 3 or -1 return 0.
  if (index < 0 || static_cast<UINT>(index) >= count) return 0;
  UINT length = DragQueryFileA(drop_, static_cast<UINT>(index), nullptr, 0);
  KUVO::SStringA name;
  char* buf = name.GetBufferSetLength(static_cast<int>(length));
  // The length excludes the terminator, so the size passed is one larger to make room for it.
  DragQueryFileA(drop_, static_cast<UINT>(index), buf, length + 1);
  // Passing -1 makes the string take its length from the terminator.
  name.ReleaseBuffer(-1);
  KUVO::SStringA converted = KUVO::SStrCpCvt::CvtA2A(name, CP_UTF8, CP_ACP);
  out->Copy(&converted);
  return 1;
}
