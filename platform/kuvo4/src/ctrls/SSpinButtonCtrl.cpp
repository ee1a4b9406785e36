// The spin button.
#include "SSpinButtonCtrl.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "Geometry.h"

namespace KUVO {

void SSpinButtonCtrl::SetValue(int nValue) {
  int v = ClampToRange(nValue);
  if (v == m_nValue) return;
  m_nValue = v;
  ShowValue(false);
}

IWindow* SSpinButtonCtrl::GetIBuddy() const {
  IWindow* parent = GetIParent();
  if (m_strBuddy.empty() || !parent) return nullptr;
  // Looked up each time: the buddy may have gone.
  return parent->FindIChildByName(m_strBuddy.c_str());
}

void SSpinButtonCtrl::Spin(int delta) {
  long long v = (long long)m_nValue + (long long)delta * m_nStep;
  SetValue((int)std::min<long long>(std::max<long long>(v, m_nMin), m_nMax));
}

void SSpinButtonCtrl::ShowValue(bool bInit) {
  AddRef();  // handlers run script
  const int value = m_nValue;
  SStringA text(std::to_string(value).c_str());
  EventSpinValue2String evt(this);
  evt.bInit = bInit ? TRUE : FALSE;
  evt.nValue = value;
  evt.strValue = &text;
  RaiseEvent(&evt, TRUE);
  // The buddy shows what the field holds once the handlers are done: the text changed in place,
  // or another one set in its stead (kept alive for as long as the event). A handler that set
  // another value has shown that one already.
  if (!IsDestroyed() && m_nValue == value)
    if (IWindow* buddy = GetIBuddy()) buddy->SetWindowTextA(evt.strValue ? evt.strValue->c_str() : text.c_str());
  Release();
}

BOOL SSpinButtonCtrl::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  BOOL ret = TRangeCtrl::SwndProc(uMsg, wParam, lParam, lResult);
  if (uMsg != WM_LBUTTONDOWN || IsDestroyed()) return ret;
  RECT rc;
  GetWindowRect(&rc);
  Spin(GET_Y_LPARAM(lParam) < Middle(rc.top, rc.bottom) ? 1 : -1);
  return TRUE;
}

int SSpinButtonCtrl::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                                  BOOL bLoading) {
  int ret = TRangeCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  const wchar_t* text = pszValue ? pszValue : L"";
  if (wcscmp(pszAttr, L"step") == 0)
    SetStep((UINT)wcstoul(text, nullptr, 10));
  else if (wcscmp(pszAttr, L"buddy") == 0)
    m_strBuddy = text;
  return ret;
}

void SSpinButtonCtrl::OnInitFinished(IXmlNode* pXmlNode) {
  TRangeCtrl::OnInitFinished(pXmlNode);
  ShowValue(true);
}

}  // namespace KUVO
