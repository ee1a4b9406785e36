// The framework's display controls: image, animated image, progress bar, icon and the stack view
// (one page of its children shown at a time). Slot orders are binary contracts: append only.
#pragma once
#include "ICtrls.h"
#include "IRender.h"

namespace KUVO {

// How the stack view moves from one page to the next.
enum _StackViewAniStyle : int {
  kAniNone = 0,
  kFadeInOut = 1,
  kMoveInOut = 2,
  kPushInOut = 3,
};
typedef _StackViewAniStyle StackViewAniStyle;

// Shows a skin (one of its states, chosen by SetIcon) or a bitmap.
struct IImageWnd : public ICtrl {
  // The skin's state iFrame is shown; FALSE when the skin has no such state. The window keeps a
  // reference of the skin (bAutoFree or not) until another is set or the window ends.
  virtual BOOL SetSkin(ISkinObj* pSkin, int iFrame = 0, BOOL bAutoFree = TRUE) = 0;
  virtual ISkinObj* GetSkin() const = 0;
  // Keeps a reference of the bitmap (NULL shows none).
  virtual void SetImage(IBitmapS* pBitmap, FilterLevel fl = kNone_FilterLevel) = 0;
  virtual IBitmapS* GetImage() = 0;
  // Shows the skin's state nSubID; FALSE without a skin or for a state it does not have.
  virtual BOOL SetIcon(int nSubID) = 0;
};

// Steps through the states of its skin on a timer while playing.
struct IAnimateImgWnd : public ICtrl {
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual BOOL IsPlaying() const = 0;
};

// A value within a range.
struct IProgress : public ICtrl {
  // The value is kept within the range.
  virtual BOOL SetValue(int nValue) = 0;
  virtual int GetValue() const = 0;
  // A range whose ends come in the wrong order is turned round.
  virtual void SetRange(int nMin, int nMax) = 0;
  virtual void GetRange(int* pMin, int* pMax) const = 0;
  virtual BOOL IsVertical() const = 0;
};

struct IIconWnd : public ICtrl {
  virtual void SetIcon(_IconObj* hIcon) = 0;
};

// Shows one of its children (its pages) and hides the others.
struct IStackView : public ICtrl {
  virtual BOOL SelectPage(int iPage, BOOL bEnableAnimate) = 0;
  virtual void SetAniStyle(StackViewAniStyle aniStyle) = 0;
  // bVertical: pages move up and down instead of sideways.
  virtual void SetAniDir(BOOL bVertical) = 0;
  virtual IWindow* GetSelPage() const = 0;
  virtual IWindow* GetPage(int iPage) const = 0;
};

}  // namespace KUVO
