// The image control.
#include "SImageWnd.h"

namespace KUVO {

SImageWnd::~SImageWnd() { SetImage(nullptr); }

BOOL SImageWnd::SetSkin(ISkinObj* pSkin, int iFrame, BOOL) {
  if (pSkin && iFrame < 0) return FALSE;
  m_pSkin = pSkin;
  m_iFrame = pSkin ? iFrame : 0;
  return TRUE;
}

void SImageWnd::SetImage(IBitmapS* pBitmap, FilterLevel fl) {
  if (pBitmap) pBitmap->AddRef();
  IBitmapS* old = m_pBitmap;
  m_pBitmap = pBitmap;
  m_filter = fl;
  if (old) old->Release();
}

BOOL SImageWnd::SetIcon(int nSubID) {
  if (!m_pSkin || nSubID < 0) return FALSE;
  m_iFrame = nSubID;
  return TRUE;
}

}  // namespace KUVO
