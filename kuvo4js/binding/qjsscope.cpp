/*
 * Each thread's innermost CallScope lives in a thread-local slot; conversions mark it failed and
 * park wide texts in its linked list.
 */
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

CallScope** CallScope::InnermostSlot() { return &t_scope; }

void CallScope::FreeTexts() {
  while (texts_) {
    Text* n = texts_->next;
    delete texts_;
    texts_ = n;
  }
}

const wchar_t* CallScope::Keep(std::wstring&& text) {
  // Pushes at the head; the node never moves, so the returned pointer stays valid until FreeTexts.
  texts_ = new Text{std::move(text), texts_};
  return texts_->text.c_str();
}

void NoteConversionFailure() {
  if (t_scope) t_scope->failed = true;
}

}  // namespace qjsbind
