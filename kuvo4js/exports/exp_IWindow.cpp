// Script class IWindow (the windows of a host's tree), in the interface's order, and the window
// module functions toIWindow, GetCaptured and SGetItemIndex. Window objects are non-owning
// wrappers: the framework keeps its windows.
#include <kuvo4/kuvo4.h>

#include "../natives/SDropTarget.h"
#include "exports.h"
#include "geometry.h"
#include "qjsmessage.h"

using namespace KUVO;
using qjsbind::ArgList;
using qjsbind::WindowMessage;

namespace {

// The container crosses as an address, 0n included, which SetContainer takes back.
unsigned long IWindow_GetContainer(IWindow* w, qjsbind::Context* ctx) {
  // Null is returned as 0 and is not registered. Only a real container is recorded with the
  // context, typed as ISwndContainer* with counted ops.
  ISwndContainer* c = w->GetContainer();
  if (c)
    qjsbind::RegisterObjectAddress(ctx->context(), c, typeid(ISwndContainer*), qjsbind::Counted<ISwndContainer>::ops());
  // This number is the same value IWindow_SetContainer compares against, so a GetContainer result
  // can be passed straight back.
  return reinterpret_cast<unsigned long>(c);
}

// Only the window's own container is taken back: the window keeps and calls what it is given, and
// an address from script could name anything the system handed out, or a host that is gone.
void IWindow_SetContainer(IWindow* w, unsigned long address) {
  // The address must equal the window's current container. Example: a window without a container
  // returned 0, so SetContainer(0) is accepted and passes nullptr. Any other number is refused for
  // that window.
  if (address != reinterpret_cast<unsigned long>(w->GetContainer())) {
    // After a refusal, the method returns without calling SetContainer, so the window keeps its
    // container.
    qjsbind::RefuseArg(0, "the window's own container");
    return;
  }
  w->SetContainer(reinterpret_cast<ISwndContainer*>(address));
}

// No argument at all: -1 and nothing is sent.
LRESULT IWindow_SSendMessage(IWindow* w, ArgList& all, const WindowMessage& m) {
  // ArgList counts the arguments the script actually passed. With none, -1 is returned and nothing
  // reaches the window. Otherwise msg, wParam and lParam come from the WindowMessage built from
  // those arguments.
  if (all.size() == 0) return -1;
  // The last argument is nullptr, so nothing is written back to script through it.
  return w->SSendMessage(m.msg, m.wParam, m.lParam, nullptr);
}

void IWindow_SDispatchMessage(IWindow* w, ArgList& all, const WindowMessage& m) {
  // The same argument-count guard as SSendMessage, but there is no result, so a call with no
  // arguments simply does nothing.
  if (all.size() > 0) w->SDispatchMessage(m.msg, m.wParam, m.lParam);
}

// Each rectangle getter fills a local CRect and returns it by value. The script never supplies a
// pointer for the window to write through.
CRect IWindow_GetWindowRect(IWindow* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  return rc;
}
CRect IWindow_GetClientRect(IWindow* w) {
  CRect rc;
  w->GetClientRect(&rc);
  return rc;
}
CRect IWindow_GetChildrenLayoutRect(IWindow* w) {
  CRect rc;
  w->GetChildrenLayoutRect(&rc);
  return rc;
}

// Missing sides are -1.
tagSIZE IWindow_GetDesiredSize(IWindow* w, ArgList& all, int width, int height) {
  // sz starts at 0 by 0, so the script gets zeros for any side GetDesiredSize leaves unset.
  tagSIZE sz = {0, 0};
  // A side is used only if the script passed it. Example: GetDesiredSize(100) asks with width 100
  // and height -1. GetDesiredSize() passes -1 for both.
  w->GetDesiredSize(&sz, all.size() > 0 ? width : -1, all.size() > 1 ? height : -1);
  return sz;
}

// The flag is the truth of the first argument.
SStringA IWindow_GetWindowText(IWindow* w, bool raw) {
  SStringA text;
  // The bool is turned into the framework's TRUE/FALSE before the call. The text is returned in a
  // narrow SStringA.
  w->GetWindowTextA(&text, raw ? TRUE : FALSE);
  return text;
}

// The message runs through the window's own handling; its result is not handed back (a result
// pointer from script would be written through).
BOOL IWindow_SwndProc(IWindow* w, const WindowMessage& m, const qjsbind::Value& result) {
  // Accepted values for argument 3 are undefined, null or the number 0. Example: SwndProc(m, w, l)
  // runs, but SwndProc(m, w, l, 5) or passing an object is refused and returns FALSE without
  // running the message.
  if (!result.IsUndefined() && !result.IsNull() && !(result.IsNumber() && result.ToDouble() == 0)) {
    qjsbind::RefuseArg(3, "0 (the result is not handed back)");
    return FALSE;
  }
  // The LRESULT lives only on this stack frame and is dropped. The script sees only SwndProc's
  // BOOL.
  LRESULT ignored = 0;
  return w->SwndProc(m.msg, m.wParam, m.lParam, &ignored);
}

BOOL IWindow_RegisterDragDrop(IWindow* w, const qjsbind::OrNone<SDropTarget>& target) {
  // OrNone admits only an SDropTarget object or 0, so no plain number is ever read as a drop
  // target.
  return w->RegisterDragDrop(target.get());
}

// ---- module functions ----------------------------------------------------------------------------

IWindow* ToIWindow(const IObject* o) {
  // The cast happens only after IsClass accepts "IWindow". A null pointer or an object of another
  // class yields nullptr.
  return o && o->IsClass(L"IWindow") ? static_cast<IWindow*>(const_cast<IObject*>(o)) : nullptr;
}

IWindow* GetCapturedWindow(IObject* o) {
  // Here the object must pass IsClass for "window" before it is treated as an IWindow.
  if (!o || !o->IsClass(L"window")) return nullptr;
  UINT holder = static_cast<IWindow*>(o)->GetCapture();
  // GetCapture gives a window handle number. 0 means nothing holds the capture and returns null
  // without a lookup; any other handle is mapped back to its window through SWindowMgr.
  return holder ? SWindowMgr::GetWindow(holder) : nullptr;
}

// -1 outside an item panel, and for no window at all.
long GetItemIndexOf(IWindow* w) {
  // The lookup goes from the window to its root, and then to the root's IItemPanel interface.
  // panel stays nullptr when there is no window, no root or no such interface, which gives -1.
  IWindow* root = w ? w->GetIRoot() : nullptr;
  IObjRef* panel = nullptr;
  if (root) root->QueryInterface(IID_IItemPanel, &panel);
  if (!panel) return -1;
  long index = static_cast<IItemPanel*>(panel)->GetItemIndex();
  // The index is read first, and then the reference added by QueryInterface is released.
  panel->Release();
  return index;
}

}  // namespace

// These module functions are registered separately from the IWindow class, each under its script
// name.
void ExpFn_GetCaptured(qjsbind::Module* module) { qjsbind::ExportFunc(module, "GetCaptured", &GetCapturedWindow); }
void ExpFn_SGetItemIndex(qjsbind::Module* module) { qjsbind::ExportFunc(module, "SGetItemIndex", &GetItemIndexOf); }

// The prototype parent is IObject's class. Wrappers stand in for methods that take out-pointers,
// addresses or optional arguments. Text methods such as SetToolTipText, FindIChildByName and
// SetWindowText bind to the narrow-string A variants.
void Exp_IWindow(qjsbind::Module* module) {
  qjsbind::JsClass<IWindow> k(module, "IWindow");
  k.NewClass(qjsbind::JsClass<IObject>::Id());
  k.AddFunc("GetContainer", &IWindow_GetContainer)
      .AddFunc("SetContainer", &IWindow_SetContainer)
      .AddFunc("GetSwnd", &IWindow::GetSwnd)
      .AddFunc("GetLayout", &IWindow::GetLayout)
      .AddFunc("GetLayoutParam", &IWindow::GetLayoutParam)
      .AddFunc("SetLayoutParam", &IWindow::SetLayoutParam)
      .AddFunc("IsFloat", &IWindow::IsFloat)
      .AddFunc("IsDisplay", &IWindow::IsDisplay)
      .AddFunc("IsMsgTransparent", &IWindow::IsMsgTransparent)
      .AddFunc("IsClipClient", &IWindow::IsClipClient)
      .AddFunc("SetToolTipText", &IWindow::SetToolTipTextA)
      .AddFunc("IsChecked", &IWindow::IsChecked)
      .AddFunc("SetCheck", &IWindow::SetCheck)
      .AddFunc("IsDisabled", &IWindow::IsDisabled)
      .AddFunc("EnableWindow", &IWindow::EnableWindow)
      .AddFunc("IsVisible", &IWindow::IsVisible)
      .AddFunc("SetVisible", &IWindow::SetVisible)
      .AddFunc("GetUserData", &IWindow::GetUserData)
      .AddFunc("SetUserData", &IWindow::SetUserData)
      .AddFunc("DoColorize", &IWindow::DoColorize)
      .AddFunc("GetColorizeColor", &IWindow::GetColorizeColor)
      .AddFunc("SSendMessage", &IWindow_SSendMessage)
      .AddFunc("SDispatchMessage", &IWindow_SDispatchMessage)
      .AddFunc("IsFocusable", &IWindow::IsFocusable)
      .AddFunc("IsFocused", &IWindow::IsFocused)
      .AddFunc("SetFocus", &IWindow::SetFocus)
      .AddFunc("KillFocus", &IWindow::KillFocus)
      .AddFunc("Invalidate", &IWindow::Invalidate)
      .AddFunc("InvalidateRect", &IWindow::InvalidateRect)
      .AddFunc("LockUpdate", &IWindow::LockUpdate)
      .AddFunc("UnlockUpdate", &IWindow::UnlockUpdate)
      .AddFunc("IsUpdateLocked", &IWindow::IsUpdateLocked)
      .AddFunc("Update", &IWindow::Update)
      .AddFunc("SetWindowRgn", &IWindow::SetWindowRgn)
      .AddFunc("GetWindowRgn", &IWindow::GetWindowRgn)
      .AddFunc("SetWindowPath", &IWindow::SetWindowPath)
      .AddFunc("GetWindowPath", &IWindow::GetWindowPath)
      .AddFunc("Move2", &IWindow::Move2)
      .AddFunc("Move", &IWindow::Move)
      .AddFunc("GetWindowRect", &IWindow_GetWindowRect)
      .AddFunc("GetClientRect", &IWindow_GetClientRect)
      .AddFunc("IsContainPoint", &IWindow::IsContainPoint)
      .AddFunc("SwndFromPoint", &IWindow::SwndFromPoint)
      .AddFunc("SetTimer", &IWindow::SetTimer)
      .AddFunc("KillTimer", &IWindow::KillTimer)
      .AddFunc("GetCapture", &IWindow::GetCapture)
      .AddFunc("SetCapture", &IWindow::SetCapture)
      .AddFunc("ReleaseCapture", &IWindow::ReleaseCapture)
      .AddFunc("SetAnimation", &IWindow::SetAnimation)
      .AddFunc("StartAnimation", &IWindow::StartAnimation)
      .AddFunc("GetAnimation", &IWindow::GetAnimation)
      .AddFunc("ClearAnimation", &IWindow::ClearAnimation)
      .AddFunc("SetAlpha", &IWindow::SetAlpha)
      .AddFunc("GetAlpha", &IWindow::GetAlpha)
      .AddFunc("SetMatrix", &IWindow::SetMatrix)
      .AddFunc("GetMatrix", &IWindow::GetMatrix)
      .AddFunc("GetScale", &IWindow::GetScale)
      .AddFunc("RequestRelayout", &IWindow::RequestRelayout)
      .AddFunc("UpdateLayout", &IWindow::UpdateLayout)
      .AddFunc("UpdateChildrenPosition", &IWindow::UpdateChildrenPosition)
      .AddFunc("IsLayoutDirty", &IWindow::IsLayoutDirty)
      .AddFunc("OnGetDlgCode", &IWindow::OnGetDlgCode)
      .AddFunc("GetIRoot", &IWindow::GetIRoot)
      .AddFunc("GetIParent", &IWindow::GetIParent)
      .AddFunc("GetIWindow", &IWindow::GetIWindow)
      .AddFunc("GetIChild", &IWindow::GetIChild)
      .AddFunc("GetChildrenCount", &IWindow::GetChildrenCount)
      .AddFunc("IsDescendant", &IWindow::IsDescendant)
      .AddFunc("SetIOwner", &IWindow::SetIOwner)
      .AddFunc("GetIOwner", &IWindow::GetIOwner)
      .AddFunc("BringWindowToTop", &IWindow::BringWindowToTop)
      .AddFunc("AdjustIZOrder", &IWindow::AdjustIZOrder)
      .AddFunc("InsertIChild", &IWindow::InsertIChild)
      .AddFunc("RemoveIChild", &IWindow::RemoveIChild)
      .AddFunc("CreateChildrenFromXml", &IWindow::CreateChildrenFromXml)
      .AddFunc("CreateChildrenFromResId", &IWindow::CreateChildrenFromResId)
      .AddFunc("FindIChildByID", &IWindow::FindIChildByID)
      .AddFunc("FindIChildByName", &IWindow::FindIChildByNameA)
      .AddFunc("DestroyIChild", &IWindow::DestroyIChild)
      .AddFunc("DestroyAllChildren", &IWindow::DestroyAllChildren)
      .AddFunc("Destroy", &IWindow::Destroy)
      .AddFunc("GetNextLayoutIChild", &IWindow::GetNextLayoutIChild)
      .AddFunc("GetChildrenLayoutRect", &IWindow_GetChildrenLayoutRect)
      .AddFunc("GetBkgndColor", &IWindow::GetBkgndColor)
      .AddFunc("SetWindowText", &IWindow::SetWindowTextA)
      .AddFunc("GetWindowText", &IWindow_GetWindowText)
      .AddFunc("GetState", &IWindow::GetState)
      .AddFunc("ModifyState", &IWindow::ModifyState)
      .AddFunc("GetISelectedSiblingInGroup", &IWindow::GetISelectedSiblingInGroup)
      .AddFunc("GetISelectedChildInGroup", &IWindow::GetISelectedChildInGroup)
      .AddFunc("IsSiblingsAutoGroupped", &IWindow::IsSiblingsAutoGroupped)
      .AddFunc("CreateCaret", &IWindow::CreateCaret)
      .AddFunc("ShowCaret", &IWindow::ShowCaret)
      .AddFunc("SetCaretPos", &IWindow::SetCaretPos)
      .AddFunc("SetEventMute", &IWindow::SetEventMute)
      .AddFunc("SubscribeEvent", &IWindow::SubscribeEvent)
      .AddFunc("UnsubscribeEvent", &IWindow::UnsubscribeEvent)
      .AddFunc("AddEvent", &IWindow::AddEvent)
      .AddFunc("RemoveEvent", &IWindow::RemoveEvent)
      .AddFunc("FireEvent", &IWindow::FireEvent)
      .AddFunc("FireCommand", &IWindow::FireCommand)
      .AddFunc("FireCtxMenu", &IWindow::FireCtxMenu)
      .AddFunc("SwndProc", &IWindow_SwndProc)
      .AddFunc("SetSwndProc", &IWindow::SetSwndProc)
      .AddFunc("GetHostHwnd", &IWindow::GetHostHwnd)
      .AddFunc("RegisterDragDrop", &IWindow_RegisterDragDrop)
      .AddFunc("UnregisterDragDrop", &IWindow::UnregisterDragDrop)
      .AddFunc("GetDesiredSize", &IWindow_GetDesiredSize)
      .AddFunc("SetLayer", &IWindow::SetLayer);
  // toIWindow is exported from inside this function, so it exists only in modules that also
  // register IWindow.
  qjsbind::ExportFunc(module, "toIWindow", &ToIWindow);
}
