#include "printer.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

#include "quickjs-libc.h"

namespace qjsloop {

namespace {

std::atomic<Printer> g_printer{nullptr};

// The text of a value, held until the end of the scope; null when its conversion threw.
class Text {
 public:
  Text(JSContext* ctx, JSValueConst v) : ctx_(ctx), s_(JS_ToCStringLen(ctx, &len_, v)) {}
  ~Text() { JS_FreeCString(ctx_, s_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* data() const { return s_; }
  size_t size() const { return len_; }

 private:
  JSContext* ctx_;
  size_t len_ = 0;
  const char* s_;
};

// Only a text beyond 2 GiB is handed over in several pieces.
void Emit(Printer printer, const std::string& text) {
  size_t off = 0;
  do {
    size_t n = text.size() - off;
    if (n > INT_MAX) n = INT_MAX;
    printer(text.data() + off, static_cast<int>(n));
    off += n;
  } while (off < text.size());
}

// The engine's print() and console.log(): the whole line is built first, so that it reaches the
// sink in one piece also when several threads print at once.
JSValue Print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string line;
  try {
    for (int i = 0; i < argc; i++) {
      Text text(ctx, argv[i]);
      if (!text.data()) return JS_EXCEPTION;
      if (i) line += ' ';
      line.append(text.data(), text.size());
    }
  } catch (const std::bad_alloc&) {
    return JS_ThrowOutOfMemory(ctx);
  }
  if (Printer printer = g_printer.load(std::memory_order_acquire)) {
    Emit(printer, line);
  } else {  // the printer went meanwhile
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
  }
  return JS_UNDEFINED;
}

// Appends the text of `v`, or "[exception]" when its conversion throws (that exception is dropped:
// it must not stay pending in the context), and a newline.
void AppendText(JSContext* ctx, std::string& out, JSValueConst v) {
  Text text(ctx, v);
  if (text.data()) {
    out.append(text.data(), text.size());
  } else {
    JS_FreeValue(ctx, JS_GetException(ctx));
    out += "[exception]";
  }
  out += '\n';
}

// Appends the stack of an Error, if it has one.
void AppendStack(JSContext* ctx, std::string& out, JSValueConst error) {
  if (!JS_IsError(ctx, error)) return;
  JSValue stack = JS_GetPropertyStr(ctx, error, "stack");
  if (JS_IsException(stack)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  try {
    if (!JS_IsUndefined(stack)) AppendText(ctx, out, stack);
  } catch (...) {
    JS_FreeValue(ctx, stack);
    throw;
  }
  JS_FreeValue(ctx, stack);
}

// The engine's error report (a throwing timer callback, handler or job, an unhandled rejection):
// prefix, message and, for an Error, its stack, as one record.
void DumpError(JSContext* ctx, const char* prefix, JSValueConst error) {
  std::string text;
  try {
    text = prefix;
    AppendText(ctx, text, error);
    AppendStack(ctx, text, error);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "%s[out of memory]\n", prefix);
    return;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();  // the sink ends each record itself
  if (Printer printer = g_printer.load(std::memory_order_acquire)) {
    Emit(printer, text);
  } else {
    fwrite(text.data(), 1, text.size(), stderr);
    fputc('\n', stderr);
  }
}

}  // namespace

void SetPrinter(Printer printer) {
  g_printer.store(printer, std::memory_order_release);
  js_std_set_print_func(printer ? &Print : nullptr);
  js_std_set_dump_error_func(printer ? &DumpError : nullptr);
}

}  // namespace qjsloop
