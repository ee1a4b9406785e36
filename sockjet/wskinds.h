// Argument kinds of the send methods of the WebSocket module, one class each with its rule.
#pragma once

#include <kuvo4/IWebsocket.h>

#include <climits>
#include <string>

#include "qjsbind.h"

// The text of a message: a string gives its UTF-8 bytes (zero bytes in it included); anything else
// is refused ("a text").
class MessageText : public qjsbind::ArgKind {
 public:
  MessageText(qjsbind::CallState& st, const qjsbind::ArgList& a, int i) {
    if (st.failed) return;
    if (!qjsbind::ConvUtf8(st.ctx, a[i].get(), bytes_)) {
      qjsbind::ThrowArgType(st.ctx, i, "a text");
      st.failed = true;
    }
  }
  const char* data() const { return bytes_.c_str(); }
  // The bytes to send: all of them when no length is given (undefined), else the given length cut
  // to the text; a negative length other than -1 goes on as it is, for the component to refuse.
  int Length(const qjsbind::Value& length) const {
    if (bytes_.size() > INT_MAX) return -2;
    int whole = static_cast<int>(bytes_.size());
    if (length.IsUndefined()) return whole;
    int want = length.ToInt32();
    if (want == -1) return whole;
    return want > whole ? whole : want;
  }

 private:
  std::string bytes_;
};

// The bytes of a message: an ArrayBuffer gives all its bytes and, where `kViews`, a typed array the
// bytes it views; anything else is refused.
template <bool kViews>
class MessageBytes : public qjsbind::ArgKind {
 public:
  MessageBytes(qjsbind::CallState& st, const qjsbind::ArgList& a, int i) {
    if (st.failed) return;
    bool view = false;
    if (!qjsbind::BufferBytes(st.ctx, a[i].get(), &data_, &size_, &view) || (view && !kViews)) {
      qjsbind::ThrowArgType(st.ctx, i, kViews ? "an ArrayBuffer or a typed array" : "an ArrayBuffer");
      st.failed = true;
    }
  }
  const uint8_t* data() const {
    static const uint8_t kNone = 0;
    return data_ ? data_ : &kNone;  // an empty or detached buffer
  }
  // The byte count as the component takes it; -2 (refused there) beyond its range.
  int size() const { return size_ > INT_MAX ? -2 : static_cast<int>(size_); }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
