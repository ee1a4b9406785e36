#include "qjsscope.h"

#include <utility>

namespace qjsbind {

namespace {
thread_local CallScope* t_scope = nullptr;
}  // namespace

struct CallScope::Text {
  std::wstring text;
  Text* next;
};

CallScope::CallScope(JSContext* ctx) : CallState(ctx), prev_(t_scope) { t_scope = this; }

CallScope::~CallScope() {
  t_scope = prev_;
  while (texts_) {
    Text* n = texts_->next;
    delete texts_;
    texts_ = n;
  }
}

CallScope* CallScope::Current() { return t_scope; }

const wchar_t* CallScope::Keep(std::wstring&& text) {
  texts_ = new Text{std::move(text), texts_};
  return texts_->text.c_str();
}

void NoteConversionFailure() {
  if (t_scope) t_scope->failed = true;
}

namespace detail {

JSValue FinishScoped(CallScope& scope, JSValue result) {
  if (scope.failed && !JS_IsException(result)) {
    JS_FreeValue(scope.ctx, result);
    return JS_EXCEPTION;
  }
  return result;
}

}  // namespace detail
}  // namespace qjsbind
