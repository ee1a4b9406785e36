#include "sockjet.h"

#include <exception>
#include <mutex>
#include <unordered_map>

#include "ReportPump.h"

namespace {

// The binding contexts this module made, with the number of its module instances in each.
std::mutex g_madeMutex;
std::unordered_map<JSContext*, int>& Made() {
  static auto* made = new std::unordered_map<JSContext*, int>;
  return *made;
}

// Writes out an exception left pending by the registration: none may stay behind it.
void FlushPending(qjsbind::Context* context) {
  JSContext* ctx = context->context();
  JSValue e = JS_GetException(ctx);
  if (JS_IsNull(e)) return;
  std::string text = qjsbind::JsValueToText(ctx, e);
  JS_FreeValue(ctx, e);
  context->Print(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* context = qjsbind::Context::From(ctx);
  bool made = false;
  if (!context) {
    context = new qjsbind::Context(ctx);  // records this thread as the context's
    made = true;
  }
  {
    std::lock_guard<std::mutex> lock(g_madeMutex);
    if (made || Made().count(ctx)) Made()[ctx]++;
  }
  qjsbind::Module* module = context->NewModule(name);
  if (!module) return nullptr;  // the engine unloads nothing then: the wrapper stays with the context
  try {
    Exp_Ws(module);
  } catch (const std::exception& e) {
    std::string text = std::string("WebSocket module: ") + e.what();
    context->Print(text.c_str(), static_cast<int>(text.size()));
  }
  FlushPending(context);
  return module->def();
}

void js_uninit_module(JSContext* ctx, JSModuleDef*) {
  // Nothing may queue jobs for a context that goes.
  ReportPump::CloseAll(ctx);
  qjsbind::Context* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_madeMutex);
    auto it = Made().find(ctx);
    if (it == Made().end() || --it->second > 0) return;
    Made().erase(it);
    context = qjsbind::Context::From(ctx);
  }
  if (context && context->foreign()) delete context;
}
