// The image control.
#include "SImageWnd.h"

#include "SkinAttribute.h"

namespace KUVO {

// Each setter is given NULL, so it drops the reference held on the current skin and bitmap.
SImageWnd::~SImageWnd() {
  SetImage(nullptr);
  SetSkin(nullptr);
}

// A reference whatever bAutoFree says: the window cannot know when the caller's own goes.
BOOL SImageWnd::SetSkin(ISkinObj* pSkin, int iFrame, BOOL) {
  // A skin with a negative frame is refused, and the current skin stays. Without a skin, the frame
  // resets to 0.
  if (pSkin && iFrame < 0) return FALSE;
  // The new skin is referenced before the old one is released, so setting the same skin again
  // never frees it in between.
  if (pSkin) pSkin->AddRef();
  ISkinObj* old = m_pSkin;
  m_pSkin = pSkin;
  m_iFrame = pSkin ? iFrame : 0;
  if (old) old->Release();
  return TRUE;
}

void SImageWnd::SetImage(IBitmapS* pBitmap, FilterLevel fl) {
  if (pBitmap) pBitmap->AddRef();
  IBitmapS* old = m_pBitmap;
  m_pBitmap = pBitmap;
  m_filter = fl;
  if (old) old->Release();
}

// This only picks a frame of the current skin. It checks that the frame is not negative, but not
// how many states the skin has.
BOOL SImageWnd::SetIcon(int nSubID) {
  if (!m_pSkin || nSubID < 0) return FALSE;
  m_iFrame = nSubID;
  return TRUE;
}

int SImageWnd::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // The "skin" value is resolved by name only once the base has taken the attribute; the frame
  // goes back to the default 0.
  if (ret && IsSkinAttribute(pszAttr, nameSize)) SetSkin(SkinNamed(this, pszValue));
  return ret;
}

}  // namespace KUVO
