// The control interface ids beyond ICtrls.h's.
#include "kuvo4/ControlIids.h"

namespace KUVO {

// Every id shares the same first fifteen bytes and differs only in the last one, n, so each n used
// below must be distinct.
#define KUVO_CTRL_IID(name, n) \
  const GUID name = {0x4a4d0c01, 0x6e1f, 0x4b2a, {0x9a, 0x31, 0x5c, 0x2e, 0x10, 0x7b, 0x00, n}};

// The last bytes here run from 0x04 to 0x1b with no repeats, so a new interface needs an unused
// value.
KUVO_CTRL_IID(IID_IComboBase, 0x04)
KUVO_CTRL_IID(IID_IComboBox, 0x05)
KUVO_CTRL_IID(IID_IComboView, 0x06)
KUVO_CTRL_IID(IID_IImageWnd, 0x07)
KUVO_CTRL_IID(IID_IAnimateImgWnd, 0x08)
KUVO_CTRL_IID(IID_IProg, 0x09)
KUVO_CTRL_IID(IID_IPanel, 0x0a)
KUVO_CTRL_IID(IID_IScrollView, 0x0b)
KUVO_CTRL_IID(IID_IHeaderCtrl, 0x0c)
KUVO_CTRL_IID(IID_IListView, 0x0d)
KUVO_CTRL_IID(IID_IMcListView, 0x0e)
KUVO_CTRL_IID(IID_ITreeView, 0x0f)
KUVO_CTRL_IID(IID_ITileView, 0x10)
KUVO_CTRL_IID(IID_IListBox, 0x11)
KUVO_CTRL_IID(IID_IDateTimePicker, 0x12)
KUVO_CTRL_IID(IID_ITreeCtrl, 0x13)
KUVO_CTRL_IID(IID_IHotKeyCtrl, 0x14)
KUVO_CTRL_IID(IID_IRichEdit, 0x15)
KUVO_CTRL_IID(IID_IEdit, 0x16)
KUVO_CTRL_IID(IID_ITabPage, 0x17)
KUVO_CTRL_IID(IID_ITabCtrl, 0x18)
KUVO_CTRL_IID(IID_ISpinButtonCtrl, 0x19)
KUVO_CTRL_IID(IID_IIconWnd, 0x1a)
KUVO_CTRL_IID(IID_IStackView, 0x1b)

#undef KUVO_CTRL_IID

}  // namespace KUVO
