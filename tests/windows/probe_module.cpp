// A native script module for the window tests: what only native code can do to a window.
#include <kuvo4/kuvo4.h>

#include "qjsbind.h"

using namespace KUVO;

namespace {

long ReleaseRef(IObjRef* obj) { return obj ? obj->Release() : -1; }
long AddRefOf(IObjRef* obj) { return obj ? obj->AddRef() : -1; }
// Calls a window's message hook directly, as the framework would (0 when there is none).
int CallMsgHook(INativeWnd* w, unsigned msg, long wParam, long lParam) {
  _MsgHandlerInfo* info = w ? w->GetMsgHandler() : nullptr;
  if (!info || !info->fun) return -99;
  tagMSG m{};
  m.hwnd = w->GetHwnd();
  m.message = msg;
  m.wParam = static_cast<WPARAM>(wParam);
  m.lParam = lParam;
  LRESULT r = 12345;
  BOOL handled = info->fun(&m, &r, info->ctx);
  return handled ? static_cast<int>(r) : (r == 12345 ? -1 : -2);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "ReleaseRef", &ReleaseRef);
  qjsbind::ExportFunc(m, "AddRefOf", &AddRefOf);
  qjsbind::ExportFunc(m, "CallMsgHook", &CallMsgHook);
  return m->def();
}
