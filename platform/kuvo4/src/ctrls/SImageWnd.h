// The image control ("img"): a skin (one of its states) or a bitmap. It keeps a reference of each
// (a skin may be a script's copy, freed by its last Release), given back when another is set and
// when the control ends.
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SImageWnd : public TCtrl<IImageWnd> {
 public:
  ~SImageWnd() override;

  BOOL SetSkin(ISkinObj* pSkin, int iFrame = 0, BOOL bAutoFree = TRUE) override;
  ISkinObj* GetSkin() const override { return m_pSkin; }
  void SetImage(IBitmapS* pBitmap, FilterLevel fl = kNone_FilterLevel) override;
  IBitmapS* GetImage() override { return m_pBitmap; }
  BOOL SetIcon(int nSubID) override;
  // "skin" names the skin shown (its first state).
  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

  int GetFrame() const { return m_iFrame; }
  FilterLevel GetFilterLevel() const { return m_filter; }

 private:
  ISkinObj* m_pSkin = nullptr;  // one reference
  int m_iFrame = 0;
  IBitmapS* m_pBitmap = nullptr;  // one reference
  FilterLevel m_filter = kNone_FilterLevel;
};

}  // namespace KUVO
