// Host windows (a native window made from a layout, holding a window tree) and modal dialogs.
// Slot orders are binary contracts: append only.
#pragma once
#include "IMessageLoop.h"
#include "INativeWnd.h"

namespace KUVO {

struct IHostPresenter;
struct INcPainter;

typedef BOOL (*FunEvtHandler)(IEvtArgs* pEvt, void* ctx);

// A host window's event hook: called for each event until reset to (NULL, NULL).
struct _EventHandlerInfo {
  FunEvtHandler fun;
  void* ctx;
};

struct IHostWnd : public INativeWnd {
  virtual HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                        IXmlNode* xmlInit) = 0;
  virtual HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) = 0;
  virtual void SetLayoutId(const char* pszLayoutId) = 0;
  virtual BOOL InitFromXml(IXmlNode* pNode) = 0;
  virtual IWindow* GetIRoot() = 0;
  virtual BOOL IsTranslucent() const = 0;
  virtual IHostPresenter* GetPresenter() = 0;
  virtual void SetPresenter(IHostPresenter* pPresenter) = 0;
  virtual IMessageLoop* GetMsgLoop() = 0;
  virtual IWindow* FindIChildByID(int nId) = 0;
  virtual IWindow* FindIChildByName(const wchar_t* pszName) = 0;
  virtual IWindow* FindIChildByNameA(const char* pszName) = 0;
  virtual INcPainter* GetNcPainter() = 0;
  virtual void SetEventHandler(FunEvtHandler fun, void* ctx) = 0;
  virtual _EventHandlerInfo* GetEventHandler() = 0;
  virtual BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) = 0;
  virtual void EnableDragDrop() = 0;
  virtual void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) = 0;
  virtual void EnablePrivateUiDef(BOOL bEnable) = 0;
  virtual void SetScale(int nScale, const tagRECT* pDestRect) = 0;
};

struct IHostDialog : public IHostWnd {
  // Runs a nested loop until EndDialog and returns its code; -1 when the window cannot be made.
  virtual long DoModal(HWND hParent = NULL, UINT dwStyle = 0, UINT dwExStyle = 0) = 0;
  virtual void EndDialog(long nResult) = 0;
};

}  // namespace KUVO
