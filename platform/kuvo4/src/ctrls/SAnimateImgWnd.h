// The animated image ("animateimg"): plays or stops (nothing is drawn, so playing is its state).
// Attribute "autoStart" plays it from the start.
#pragma once
#include <cwchar>

#include "TCtrl.h"

namespace KUVO {

class SAnimateImgWnd : public TCtrl<IAnimateImgWnd> {
 public:
  void Start() override { m_bPlaying = true; }
  void Stop() override { m_bPlaying = false; }
  BOOL IsPlaying() const override { return m_bPlaying ? TRUE : FALSE; }

  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override {
    int ret = TCtrl::SetAttributeW(pszAttr, pszValue, bLoading);
    if (ret && wcscmp(pszAttr, L"autoStart") == 0) m_bPlaying = pszValue && wcscmp(pszValue, L"0") != 0;
    return ret;
  }

 private:
  bool m_bPlaying = false;
};

}  // namespace KUVO
