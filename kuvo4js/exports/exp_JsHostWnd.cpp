// Script classes JsHostWnd and JsHostDialog (natives/JsHostWnd.h): host windows and dialogs that
// a script implements, with the methods of IHostWnd / IHostDialog through their parents.
#include "../natives/JsHostWnd.h"
#include "exports.h"

using namespace qjsbind;
using KUVO::SHostDialog;
using KUVO::SHostWnd;

namespace {

// The host is built on the context's underlying script context, with the layout name the script
// passes.
template <class T>
JsHostWnd<T>* NewHost(Context* context, const char* layoutName) {
  return new JsHostWnd<T>(context->context(), layoutName);
}

// One body serves both host kinds. Parent sets the prototype parent, so IHostWnd or IHostDialog
// methods are reached through it, while the callback fields become get/set properties.
template <class T, class Parent>
void RegisterHost(Module* module, const char* name) {
  JsClass<JsHostWnd<T>> k(module, name);
  k.NewClass(JsClass<Parent>::Id());
  k.AddFunc("RequireEventForCtrlID", &JsHostWnd<T>::RequireEventForCtrlID)
      .AddFunc("RequireEventForCtrlName", &JsHostWnd<T>::RequireEventForCtrlName)
      .AddFunc("RequireMessage", &JsHostWnd<T>::RequireMessage)
      .AddFunc("SetPresenter", &JsHostWnd<T>::SetPresenter)
      .AddFunc("GetScale", &JsHostWnd<T>::GetScale)
      .AddGetSet("cbHandler", &JsHostWnd<T>::cbHandler)
      .AddGetSet("onEvt", &JsHostWnd<T>::onEvt)
      .AddGetSet("onMsg", &JsHostWnd<T>::onMsg);
  // The template keyword is needed because k's type depends on T. The constructor is declared with
  // one argument, the layout name.
  k.template AddCtor<&NewHost<T>>(1);
}

}  // namespace

void Exp_JsHostWnd(Module* module) { RegisterHost<SHostWnd, KUVO::IHostWnd>(module, "JsHostWnd"); }
void Exp_JsHostDialog(Module* module) { RegisterHost<SHostDialog, KUVO::IHostDialog>(module, "JsHostDialog"); }
