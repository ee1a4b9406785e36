// Reference counting: the root interface of counted objects and the helpers that implement it.
#pragma once
#include <marplo.h>

#include <memory>

// The first three virtual slots of every counted interface. No virtual destructor here: it would
// shift the slots of every interface below.
struct IObjRef {
  virtual long AddRef() = 0;
  virtual long Release() = 0;
  virtual void OnFinalRelease() = 0;
};

namespace KUVO {

using ::IObjRef;

// Implements the three counting operations over interface T. The count starts at 1 (the creator's
// reference); the Release that reaches 0 calls OnFinalRelease, which deletes the object through the
// virtual destructor declared here (it comes after all of T's slots).
template <class T>
class TObjRefImpl : public T {
 public:
  TObjRefImpl() : m_cRef(1) {}
  virtual ~TObjRefImpl() {}

  // Inline, without a call into the base library for each count.
  long AddRef() override { return __atomic_add_fetch(const_cast<LONG*>(&m_cRef), 1, __ATOMIC_SEQ_CST); }
  long Release() override {
    long ret = __atomic_sub_fetch(const_cast<LONG*>(&m_cRef), 1, __ATOMIC_SEQ_CST);
    if (ret == 0) OnFinalRelease();
    return ret;
  }
  void OnFinalRelease() override { delete this; }

  TObjRefImpl(const TObjRefImpl&) = delete;
  TObjRefImpl& operator=(const TObjRefImpl&) = delete;

 protected:
  volatile LONG m_cRef;
};

// As TObjRefImpl, for a final class Impl whose destructor should be called directly.
template <class T, class Impl>
class TObjRefImpl2 : public TObjRefImpl<T> {
 public:
  void OnFinalRelease() override { delete static_cast<Impl*>(this); }
};

// Smart pointer holding one reference.
template <class T>
class SAutoRefPtr {
 public:
  SAutoRefPtr() : p(nullptr) {}
  SAutoRefPtr(T* lp) : p(lp) {
    if (p) p->AddRef();
  }
  SAutoRefPtr(T* lp, bool addRef) : p(lp) {
    if (p && addRef) p->AddRef();
  }
  SAutoRefPtr(const SAutoRefPtr& o) : p(o.p) {
    if (p) p->AddRef();
  }
  SAutoRefPtr(SAutoRefPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
  ~SAutoRefPtr() {
    if (p) p->Release();
  }

  SAutoRefPtr& operator=(T* lp) {
    if (lp) lp->AddRef();
    T* old = p;
    p = lp;
    if (old) old->Release();
    return *this;
  }
  SAutoRefPtr& operator=(const SAutoRefPtr& o) { return *this = o.p; }
  SAutoRefPtr& operator=(SAutoRefPtr&& o) noexcept {
    // Not `&o`: that operator gives up the pointer (it is for out parameters).
    if (this != std::addressof(o)) {
      T* old = p;
      p = o.p;
      o.p = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  operator T*() const { return p; }
  T* get() const { return p; }
  // For out parameters: the pointer must be empty first, so no reference is lost.
  T** operator&() {
    if (p) {
      p->Release();
      p = nullptr;
    }
    return &p;
  }
  bool operator!() const { return p == nullptr; }

  // Takes over a reference without adding one; Detach hands it back without releasing.
  void Attach(T* lp) {
    if (p) p->Release();
    p = lp;
  }
  T* Detach() {
    T* r = p;
    p = nullptr;
    return r;
  }

 protected:
  T* p;
};

}  // namespace KUVO
