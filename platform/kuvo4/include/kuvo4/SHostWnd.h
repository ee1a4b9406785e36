// The framework's host window (headless: no drawing).
#pragma once
#include <string>

#include "IHostWnd.h"
#include "SNativeWnd.h"
#include "SWindowTree.h"

namespace KUVO {

// A host window: a native window made from a layout. Its windows come with the window
// layer; until then it has no root and finds no children.
template <class T>
class KUVO_EXPORT THostWnd : public TNativeWnd<T> {
 public:
  explicit THostWnd(const char* pszLayoutId = NULL);
  virtual ~THostWnd();

  HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                IXmlNode* xmlInit) override;
  HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) override;
  void SetLayoutId(const char* pszLayoutId) override;
  BOOL InitFromXml(IXmlNode* pNode) override;
  IWindow* GetIRoot() override;
  BOOL IsTranslucent() const override;
  IHostPresenter* GetPresenter() override;
  void SetPresenter(IHostPresenter* pPresenter) override;
  IMessageLoop* GetMsgLoop() override;
  IWindow* FindIChildByID(int nId) override;
  IWindow* FindIChildByName(const wchar_t* pszName) override;
  IWindow* FindIChildByNameA(const char* pszName) override;
  INcPainter* GetNcPainter() override;
  void SetEventHandler(FunEvtHandler fun, void* ctx) override;
  _EventHandlerInfo* GetEventHandler() override;
  BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) override;
  void EnableDragDrop() override;
  void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) override;
  void EnablePrivateUiDef(BOOL bEnable) override;
  void SetScale(int nScale, const tagRECT* pDestRect) override;

  const char* GetLayoutId() const { return m_layoutId.c_str(); }
  int GetScale() const { return m_nScale; }
  BOOL IsDragDropEnabled() const { return m_bDragDrop; }
  BOOL IsPrivateUiDefEnabled() const { return m_bPrivateUiDef; }
  // The windows of this host (empty until the window layer fills it).
  SWindowTree& GetWindowTree() { return m_tree; }

 protected:
  std::string m_layoutId;
  IHostPresenter* m_pPresenter;  // not owned
  _EventHandlerInfo m_evtHandler;
  int m_nScale;
  BOOL m_bDragDrop;
  BOOL m_bPrivateUiDef;
  SWindowTree m_tree;
};

class KUVO_EXPORT SHostWnd : public THostWnd<IHostWnd> {
 public:
  explicit SHostWnd(const char* pszLayoutId = NULL) : THostWnd<IHostWnd>(pszLayoutId) {}
};

}  // namespace KUVO
