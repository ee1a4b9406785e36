// Small native classes bound into a test module "t", and an engine environment that runs scripts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qjsbind.h"

namespace bt {

extern int g_destroyed;    // destructor calls of Base and its subclasses
extern int g_calls;        // native calls that did real work
extern std::string g_out;  // printer output

struct Unregistered {
  virtual ~Unregistered() = default;
  virtual int Nothing() { return 0; }
};

class Base {
 public:
  Base() = default;
  explicit Base(int v) : value(v) {}
  virtual ~Base() { g_destroyed++; }
  virtual int Who() const { return 1; }

  int Add(int a, double b, const char* s) {
    g_calls++;
    return a + (std::isfinite(b) ? static_cast<int>(b) : 0) + (s ? static_cast<int>(std::strlen(s)) : 0);
  }
  int Id(int x) { return x; }
  double D(double x) { return x; }
  unsigned int U(unsigned int x) { return x; }
  int C(char c) { return static_cast<unsigned char>(c); }
  int W(wchar_t c) { return static_cast<int>(c); }
  bool Flag(bool b) { return b; }
  int Len(const char* s) { return s ? static_cast<int>(std::strlen(s)) : -1; }
  int WLen(const wchar_t* s) { return s ? static_cast<int>(wcslen(s)) : -1; }
  std::wstring Echo(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"<null>"); }
  const wchar_t* NullW() { return nullptr; }
  const char* NullA() { return nullptr; }
  int Distinct(const wchar_t* a, const wchar_t* b) {
    return a && b && a != b && std::wcscmp(a, L"x") == 0 && std::wcscmp(b, L"y") == 0;
  }
  long Big() { return -5; }
  unsigned long Handle() { return 0xFFFF0000DEADBEEFul; }
  int CheckHandle(unsigned long h) { return h == 0xFFFF0000DEADBEEFul; }
  Base* Null() { return nullptr; }
  Base* Shared();
  Unregistered* GetUnregistered();
  void* NullVoid() { return nullptr; }
  int TakeBase(Base* b) { return b ? b->Who() : -1; }
  int TakeUnreg(Unregistered* u) { return u ? u->Nothing() + 7 : -1; }
  POINT GetPoint() { return pt; }
  int PtX(POINT p) {
    g_calls++;
    return p.x;
  }
  int PtPtr(const POINT* p) { return p ? p->y : -1; }
  void GetPt(POINT* out) {
    g_calls++;
    *out = pt;
  }
  int Throw() { throw std::runtime_error("boom"); }

  typedef int (*Callback)(int);
  Callback GetCb();
  int RunCb(Callback cb, int x) {
    g_calls++;
    return cb ? cb(x) : -1;
  }

  int value = 5;
  int ro = 7;
  int wo = 0;
  POINT pt{3, 4};
};

class Child : public Base {
 public:
  Child() = default;
  int Who() const override { return 2; }
};

class Second {
 public:
  virtual ~Second() = default;
  virtual int Plus(int x) { return x + extra; }
  int extra = 100;
};

// Second is not the primary base: calling its members needs a this-adjustment.
class Multi : public Base, public Second {
 public:
  int Plus(int x) override { return x + 1000 + extra; }
  int Who() const override { return 3; }
};

class Other {
 public:
  virtual ~Other() = default;
  int Ping() { return 9; }
};

// Holds a script callback and calls it on its own script object.
class Holder : public qjsbind::JsThisOwner {
 public:
  ~Holder() { g_destroyed++; }
  qjsbind::Value cb;
  int Fire();
  void Mark(JS_MarkFunc* mark) { qjsbind::MarkValue(cb, mark); }
};

// Registers every class above into `m`.
void RegisterAll(qjsbind::Module* m);

// One runtime and context with module "t" registered and the printer capturing output.
class Env {
 public:
  Env();
  ~Env();
  // Runs `src` as a module and returns String(globalThis.r), or "EXC:" plus the error text.
  std::string Run(const std::string& src);
  void Gc() { JS_RunGC(rt.get()); }
  JSContext* jsctx() const { return ctx->context(); }

  qjsbind::Runtime rt;
  std::unique_ptr<qjsbind::Context> ctx;
};

}  // namespace bt
