// qjsbind kinds for a fixed number of integers carried as a plain Array, such as the parts of a
// date and time: the argument is an Array of up to N elements, the result a new Array of N
// Numbers.
#pragma once

#include <cstdint>

#include "qjsconv.h"
#include "qjsvalue.h"

namespace qjsbind {

// An Array gives the 32-bit conversion of its first N elements (holes and missing parts read as 0;
// elements past the N-th are never read); any other value is refused with a TypeError, so a wrong
// call never clears the parts. No argument at all is no error: given() tells. A conversion that
// throws ends the call.
template <int N>
class IntTuple : public ArgKind {
 public:
  IntTuple(CallState& st, const ArgList& a, int i) : given_(i < a.size()) {
    if (st.failed || !given_) return;
    int isArray = JS_IsArray(st.ctx, a[i].get());
    if (isArray == 0) JS_ThrowTypeError(st.ctx, "argument %d: an Array of up to %d integers", i + 1, N);
    if (isArray <= 0) {  // refused, or a revoked proxy (its error pending)
      st.failed = true;
      return;
    }
    Value len = a[i].GetProperty("length");
    int64_t n = 0;
    if (len.IsException() || JS_ToInt64(st.ctx, &n, len.get()) < 0) {
      st.failed = true;
      return;
    }
    const int count = n < N ? static_cast<int>(n < 0 ? 0 : n) : N;
    for (int k = 0; k < count; k++) {
      Value item = a[i].GetProperty(static_cast<unsigned>(k));
      if (item.IsException() || !ConvInt32(st.ctx, item.get(), &items_[k])) st.failed = true;
      if (st.failed) return;
    }
  }
  bool given() const { return given_; }
  int32_t operator[](int k) const { return items_[k]; }

 private:
  int32_t items_[N] = {};
  bool given_;
};

// A new Array of the n integers as Numbers.
inline Value newIntArray(Context& c, const int32_t* items, int n) {
  JSContext* ctx = c.context();
  JSValue arr = JS_NewArray(ctx);
  for (int k = 0; k < n && !JS_IsException(arr); k++) JS_SetPropertyUint32(ctx, arr, k, JS_NewInt32(ctx, items[k]));
  return Value(ctx, arr);
}

}  // namespace qjsbind
