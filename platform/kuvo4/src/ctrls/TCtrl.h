// The base of every control: a window that also implements its control interface I. The window
// and the interface share one reference count; ToIWindow answers the window.
#pragma once
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "CtrlClass.h"

namespace KUVO {

template <class I>
class TCtrl : public SWindow, public I {
 public:
  explicit TCtrl(const wchar_t* pszClassName = CtrlClass<I>::kName) : SWindow(pszClassName) {}

  long AddRef() override { return SWindow::AddRef(); }
  long Release() override { return SWindow::Release(); }
  void OnFinalRelease() override { SWindow::OnFinalRelease(); }
  IWindow* ToIWindow() override { return this; }

  BOOL IsClass(const wchar_t* lpszName) const override { return IsClassOf<I>(lpszName) || SWindow::IsClass(lpszName); }

  HRESULT QueryInterface(REFGUID riid, IObjRef** ppObj) override {
    if (ppObj && AnswersIid<I>(riid)) {
      *ppObj = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    return SWindow::QueryInterface(riid, ppObj);
  }

  // The interface of the control, for the derived classes' own calls.
  I* Interface() { return this; }

 protected:
  // Ends the children of a class: elements of a layout that carry data (an item list, an item
  // template) and are no windows of the control.
  void DestroyChildrenOfClass(const wchar_t* pszClass) {
    for (UINT i = GetChildrenCount(); i-- > 0;) {
      IWindow* child = GetIChild((int)i);
      if (child && wcscmp(child->GetObjectClass(), pszClass) == 0) DestroyIChild(child);
    }
  }

 private:
  template <class C>
  static bool IsClassOf(const wchar_t* name) {
    if constexpr (std::is_void<C>::value) {
      return false;
    } else {
      const wchar_t* mine = CtrlClass<C>::kName;
      if (name && mine && wcscmp(name, mine) == 0) return true;
      return IsClassOf<typename CtrlClass<C>::Parent>(name);
    }
  }
  template <class C>
  static bool AnswersIid(REFGUID riid) {
    if constexpr (std::is_void<C>::value) {
      return false;
    } else {
      return memcmp(&riid, &CtrlClass<C>::Iid(), sizeof(GUID)) == 0 || AnswersIid<typename CtrlClass<C>::Parent>(riid);
    }
  }
};

}  // namespace KUVO
