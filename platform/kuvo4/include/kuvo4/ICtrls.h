// The framework's control interfaces, reached through IWindow::QueryInterface with their ids.
// Slot orders are binary contracts: append only.
#pragma once
#include "IWindow.h"

namespace KUVO {

struct ISkinObj;

// The root of the control interfaces.
struct ICtrl : public IObjRef {
  // The window of the same object; no reference added.
  virtual IWindow* ToIWindow() = 0;
};

// A window that is drawn inside a list item.
struct IOsrPanel : public ICtrl {
  virtual void SetItemIndex(long index) = 0;
  virtual long GetItemIndex() const = 0;
  virtual void SetItemData(long dwData) = 0;
  virtual long GetItemData() const = 0;
  // Turns a point of the panel into the host's coordinates.
  virtual void PtToHost(tagPOINT* pt) const = 0;
};

// The panel of one item of a list, tile or tree view.
struct IItemPanel : public IOsrPanel {
  // Keeps a reference of the skin until another is set or the panel ends.
  virtual void SetSkin(ISkinObj* pSkin) = 0;
  virtual void SetColor(UINT crBk, UINT crSelBk) = 0;
};

// Interface ids (exported by the framework library).
extern KUVO_EXPORT const GUID IID_ICtrl;
extern KUVO_EXPORT const GUID IID_IOsrPanel;
extern KUVO_EXPORT const GUID IID_IItemPanel;

}  // namespace KUVO
