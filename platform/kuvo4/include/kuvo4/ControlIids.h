// The interface ids of the control interfaces that ICtrls.h does not declare (exported by the
// framework library): what IWindow::QueryInterface takes to hand out a window's control interface.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

extern KUVO_EXPORT const GUID IID_IComboBase;
extern KUVO_EXPORT const GUID IID_IComboBox;
extern KUVO_EXPORT const GUID IID_IComboView;
extern KUVO_EXPORT const GUID IID_IImageWnd;
extern KUVO_EXPORT const GUID IID_IAnimateImgWnd;
extern KUVO_EXPORT const GUID IID_IProg;  // IProgress
extern KUVO_EXPORT const GUID IID_IPanel;
extern KUVO_EXPORT const GUID IID_IScrollView;
extern KUVO_EXPORT const GUID IID_IHeaderCtrl;
extern KUVO_EXPORT const GUID IID_IListView;
extern KUVO_EXPORT const GUID IID_IMcListView;
extern KUVO_EXPORT const GUID IID_ITreeView;
extern KUVO_EXPORT const GUID IID_ITileView;
extern KUVO_EXPORT const GUID IID_IListBox;
extern KUVO_EXPORT const GUID IID_IDateTimePicker;
extern KUVO_EXPORT const GUID IID_ITreeCtrl;
extern KUVO_EXPORT const GUID IID_IHotKeyCtrl;
extern KUVO_EXPORT const GUID IID_IRichEdit;
extern KUVO_EXPORT const GUID IID_IEdit;
extern KUVO_EXPORT const GUID IID_ITabPage;
extern KUVO_EXPORT const GUID IID_ITabCtrl;
extern KUVO_EXPORT const GUID IID_ISpinButtonCtrl;
extern KUVO_EXPORT const GUID IID_IIconWnd;
extern KUVO_EXPORT const GUID IID_IStackView;

}  // namespace KUVO
