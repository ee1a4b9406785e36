// A native script module whose functions make native code of one library fail or look at types
// inside another: the string library's own exception, one of this module's, and the dynamic type
// of the thread's message loop (made by the script component, of a class of the framework).
#include <kuvo4/kuvo4.h>

#include <climits>
#include <stdexcept>

#include "qjsbind.h"

using namespace KUVO;

namespace {

// The string library refuses a count beyond its longest text with std::bad_alloc, thrown there.
int RepeatText(int count) {
  SStringW text(L'x', count);
  return text.GetLength();
}

int ThrowText(const char* what) { throw std::runtime_error(what ? what : "(null)"); }

// 1 when the thread's loop is a framework message loop, 0 when it is another loop, -1 when none.
int LoopIsFrameworkLoop() {
  SApplication* app = SApplication::getSingletonPtr();
  IMessageLoop* loop = app ? app->GetMsgLoop() : nullptr;
  if (!loop) return -1;
  return dynamic_cast<SMessageLoop*>(loop) ? 1 : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "RepeatText", &RepeatText);
  qjsbind::ExportFunc(m, "ThrowText", &ThrowText);
  qjsbind::ExportFunc(m, "LoopIsFrameworkLoop", &LoopIsFrameworkLoop);
  return m->def();
}
