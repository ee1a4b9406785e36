// Radio buttons.
#include "SButton.h"
#include "kuvo4/SEvents.h"

namespace KUVO {

// Only a change from unchecked to checked unchecks the auto-grouped siblings and raises the
// radiogroup event.
void SRadioBox::SetCheck(BOOL bCheck) {
  BOOL was = IsChecked();
  SWindow::SetCheck(bCheck);
  if (!bCheck || was) return;
  SWindow* parent = GetParentWnd();
  if (!parent) return;
  // Keeps the parent alive through the sibling SetCheck calls and the event.
  parent->AddRef();
  for (UINT i = 0; i < parent->GetChildrenCount(); i++) {
    IWindow* sibling = parent->GetIChild((int)i);
    if (sibling && sibling != this && sibling->IsSiblingsAutoGroupped() && sibling->IsChecked())
      sibling->SetCheck(FALSE);
  }
  if (parent->IsClass(L"radiogroup")) {
    EventRadioGroupCheckChanged evt(parent);
    evt.pChecked = this;
    parent->RaiseEvent(&evt, TRUE);
  }
  parent->Release();
}

void SRadioBox::OnClick() {
  // Holds this button so IsDestroyed can still be asked after SetCheck; FireCommand is skipped if
  // the button was destroyed.
  AddRef();
  SetCheck(TRUE);
  if (!IsDestroyed()) FireCommand();
  Release();
}

}  // namespace KUVO
