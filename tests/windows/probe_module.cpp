// A native script module for the window tests: what only native code can do to a window.
#include <kuvo4/kuvo4.h>

#include <string>
#include <vector>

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

// The id of an event and of its sender (an event object or its address).
int EventId(IEvtArgs* e) { return e ? e->GetID() : -1; }
int EventSenderId(IEvtArgs* e) {
  IObject* s = e ? e->Sender() : nullptr;
  return s ? s->GetID() : -1;
}

// Drops the files named in `names` ("a|b|c") on window `hwnd` at (x, y); the drop's HRESULT, with
// the target's effect in `lastEffect`.
unsigned g_lastEffect = 0;
int DropFiles(unsigned long hwnd, int x, int y, const char* names) {
  std::vector<std::string> files;
  std::string all = names ? names : "";
  for (size_t start = 0; start <= all.size();) {
    size_t bar = all.find('|', start);
    if (bar == std::string::npos) bar = all.size();
    if (bar > start) files.push_back(all.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<const char*> ptrs;
  for (const std::string& f : files) ptrs.push_back(f.c_str());
  DWORD effect = 0;
  HRESULT hr =
      MarploDropFiles(reinterpret_cast<HWND>(hwnd), x, y, ptrs.data(), static_cast<UINT>(ptrs.size()), 0, &effect);
  g_lastEffect = effect;
  return static_cast<int>(hr);
}
unsigned LastEffect() { return g_lastEffect; }

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "ReleaseRef", &ReleaseRef);
  qjsbind::ExportFunc(m, "AddRefOf", &AddRefOf);
  qjsbind::ExportFunc(m, "CallMsgHook", &CallMsgHook);
  qjsbind::ExportFunc(m, "EventId", &EventId);
  qjsbind::ExportFunc(m, "EventSenderId", &EventSenderId);
  qjsbind::ExportFunc(m, "DropFiles", &DropFiles);
  qjsbind::ExportFunc(m, "LastEffect", &LastEffect);
  return m->def();
}
