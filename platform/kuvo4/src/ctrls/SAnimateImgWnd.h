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

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override {
    int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
    if (ret && wcscmp(pszAttr, L"autoStart") == 0) m_bPlaying = pszValue && wcscmp(pszValue, L"0") != 0;
    return ret;
  }

 private:
  bool m_bPlaying = false;
};

}  // namespace KUVO
