// Script classes of the controls: ICtrl and one class per control interface, registered from the
// table of ctrls.def, and the query functions "Qi" + interface. A control object is a non-owning
// wrapper of the control interface; the reference that a query function's interface query added
// stays with the script, which gives it back with Release.
#include <kuvo4/kuvo4.h>

#include "ctrlrows.h"
#include "exports.h"
#include "qjsaddrkinds.h"

using namespace KUVO;

namespace {

// What the query of a control class tests: the window class name and the interface id.
template <class I>
struct CtrlRow;
#define KUVO_CTRL(cls, parent, wndClass, iid)                \
  template <>                                                \
  struct CtrlRow<KUVO::cls> {                                \
    static constexpr const wchar_t* kWindowClass = wndClass; \
    static const GUID& Iid() { return iid; }                 \
  };
#include "ctrls.def"

// The control interface of a window of the row's class, or NULL (also for no window): the class
// test first, then the window's interface query.
template <class I>
I* QueryICtrl(const qjsbind::ClassedPtr<IWindow>& window) {
  IWindow* wnd = window.get();
  if (!wnd || !wnd->IsClass(CtrlRow<I>::kWindowClass)) return nullptr;
  IObjRef* ctrl = nullptr;
  wnd->QueryInterface(CtrlRow<I>::Iid(), &ctrl);
  // The query answered the control interface as its IObjRef base: the cast back to it stays right
  // whatever the control's other bases are.
  return static_cast<I*>(ctrl);
}

template <class I, class Parent>
KUVO_REGISTRATION void RegisterCtrl(qjsbind::Module* module, const char* name, void (*rows)(qjsbind::JsClass<I>&)) {
  qjsbind::JsClass<I> k(module, name);
  JSClassDef def{};
  def.class_name = name;
  def.finalizer = &qjsbind::ObjFinalizer<I>;  // wrappers own nothing: only the holder goes
  k.NewClass(&def, qjsbind::JsClass<Parent>::Id());
  rows(k);
}

}  // namespace

void CtrlRows_ICtrl(qjsbind::JsClass<ICtrl>& k) { k.AddFunc("ToIWindow", &ICtrl::ToIWindow); }

void Exp_ICtrls(qjsbind::Module* module) {
#define KUVO_CTRL_ROOT(cls, parent) RegisterCtrl<KUVO::cls, KUVO::parent>(module, #cls, &CtrlRows_##cls);
#define KUVO_CTRL(cls, parent, wndClass, iid)                           \
  RegisterCtrl<KUVO::cls, KUVO::parent>(module, #cls, &CtrlRows_##cls); \
  qjsbind::ExportFunc(module, "Qi" #cls, &QueryICtrl<KUVO::cls>, qjsbind::GivesRef());
#include "ctrls.def"
}
