// Check boxes.
#include "SButton.h"

namespace KUVO {

void SCheckBox::OnClick() {
  AddRef();  // the state handlers may destroy the window
  SetCheck(!IsChecked());
  if (!IsDestroyed()) FireCommand();
  Release();
}

}  // namespace KUVO
