// Methods of the display controls: IImageWnd, IAnimateImgWnd, IProgress, IIconWnd and
// IStackView, in the interfaces' order.
#include "ctrlrows.h"
#include "qjsaddrkinds.h"
#include "qjsintpair.h"

using namespace KUVO;
using qjsbind::AddressOnly;
using qjsbind::ClassedPtr;

namespace {

// Unwraps the script skin object to the interface pointer the control takes, passes the frame
// index and the auto-free flag through, and returns the control's BOOL answer to script unchanged.
BOOL IImageWnd_SetSkin(IImageWnd* img, const ClassedPtr<ISkinObj>& skin, int iFrame, BOOL bAutoFree) {
  return img->SetSkin(skin.get(), iFrame, bAutoFree);
}

// Unwraps the bitmap the same way; the filter level arrives already converted from the script
// argument to FilterLevel.
void IImageWnd_SetImage(IImageWnd* img, const ClassedPtr<IBitmapS>& bitmap, FilterLevel fl) {
  img->SetImage(bitmap.get(), fl);
}

// [lowest, highest]; arguments are not read.
qjsbind::Value IProgress_GetRange(IProgress* progress, qjsbind::Context* c) {
  // Both start at 0 so that the Array never carries uninitialised values if GetRange leaves one of
  // them unwritten.
  int lo = 0, hi = 0;
  progress->GetRange(&lo, &hi);
  // Built as a new two-element Array: a range from 0 to 100 comes back as [0, 100].
  return qjsbind::newIntArray(*c, lo, hi);
}

// The icon is a handle that LoadIcon handed out, or 0.
void IIconWnd_SetIcon(IIconWnd* icon, const AddressOnly<_IconObj>& hIcon) { icon->SetIcon(hIcon.get()); }

}  // namespace

// Called by RegisterCtrl through the class's CtrlRows_ name. Only the two setters that take script
// objects need wrappers; the other rows bind the interface methods directly.
void CtrlRows_IImageWnd(qjsbind::JsClass<IImageWnd>& k) {
  k.AddFunc("SetSkin", &IImageWnd_SetSkin)
      .AddFunc("GetSkin", &IImageWnd::GetSkin)
      .AddFunc("SetImage", &IImageWnd_SetImage)
      .AddFunc("GetImage", &IImageWnd::GetImage)
      .AddFunc("SetIcon", &IImageWnd::SetIcon);
}

void CtrlRows_IAnimateImgWnd(qjsbind::JsClass<IAnimateImgWnd>& k) {
  k.AddFunc("Start", &IAnimateImgWnd::Start)
      .AddFunc("Stop", &IAnimateImgWnd::Stop)
      .AddFunc("IsPlaying", &IAnimateImgWnd::IsPlaying);
}

void CtrlRows_IProgress(qjsbind::JsClass<IProgress>& k) {
  k.AddFunc("SetValue", &IProgress::SetValue)
      .AddFunc("GetValue", &IProgress::GetValue)
      .AddFunc("SetRange", &IProgress::SetRange)
      .AddFunc("GetRange", &IProgress_GetRange)
      .AddFunc("IsVertical", &IProgress::IsVertical);
}

void CtrlRows_IIconWnd(qjsbind::JsClass<IIconWnd>& k) { k.AddFunc("SetIcon", &IIconWnd_SetIcon); }

void CtrlRows_IStackView(qjsbind::JsClass<IStackView>& k) {
  k.AddFunc("SelectPage", &IStackView::SelectPage)
      .AddFunc("SetAniStyle", &IStackView::SetAniStyle)
      .AddFunc("SetAniDir", &IStackView::SetAniDir)
      .AddFunc("GetSelPage", &IStackView::GetSelPage)
      .AddFunc("GetPage", &IStackView::GetPage);
}
