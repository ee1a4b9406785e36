// SDropTarget: a drop target that accepts every drag with the link effect and tells script how
// many files were dropped (onDrop, called on cbHandler as it is); during that call the script
// reads the names with GetDropFileName.
//
// Lifetime: the script object holds one reference and every window it is registered on another.
// The finalizer gives up the script's side only, so a window still holding the target never
// reaches a freed one; it makes no script calls from then on.
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"

class SDropTarget final : public IDropTarget, public qjsbind::ScriptCallbacks<SDropTarget> {
 public:
  explicit SDropTarget(JSContext* ctx);

  HRESULT QueryInterface(const GUID& riid, void** ppvObject) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

  // Name `index` of the drop under way into `out`: 1, or 0 (out untouched) outside a drop, for
  // an index out of range or for no string.
  int GetDropFileName(int index, KUVO::IStringA* out);

  qjsbind::Value onDrop;

 private:
  ~SDropTarget();

  ULONG refs_ = 1;        // UI thread only
  HDROP drop_ = nullptr;  // the list of the drop under way
};
