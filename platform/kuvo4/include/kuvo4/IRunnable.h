// Runnables: reference-counted calls that can be queued to another thread.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IRunnable : public IObjRef {
  // A new runnable (count 1) making the same call with its own copies of the arguments.
  virtual IRunnable* clone() const = 0;
  virtual void run() = 0;
  // The target object of the call (not counted).
  virtual void* getObject() = 0;
  virtual const char* getClassInfo() const = 0;
};

// Base of the member-call runnables: holds the target without a reference (it need not be a
// counted object). Whoever posts one keeps the target alive until the task has run or was removed
// (RemoveTasksForObject); no script can post one.
class SRunnable : public TObjRefImpl<IRunnable> {
 public:
  explicit SRunnable(void* obj) : m_obj(obj) {}
  virtual ~SRunnable() {}
  void* getObject() override { return m_obj; }
  const char* getClassInfo() const override { return "getClassInfo"; }

 protected:
  void* m_obj;
};

// Member calls with one to three stored argument copies. A stored type may differ from the
// member's parameter type; run() converts each stored value when it makes the call.
template <class T, class Fun, class A1>
class SFunctor1 : public SRunnable {
 public:
  SFunctor1(T* obj, Fun fun, const A1& a1) : SRunnable(obj), m_fun(fun), m_a1(a1) {}
  IRunnable* clone() const override { return new SFunctor1(static_cast<T*>(m_obj), m_fun, m_a1); }
  void run() override { (static_cast<T*>(getObject())->*m_fun)(m_a1); }

 private:
  Fun m_fun;
  A1 m_a1;
};

template <class T, class Fun, class A1, class A2>
class SFunctor2 : public SRunnable {
 public:
  SFunctor2(T* obj, Fun fun, const A1& a1, const A2& a2) : SRunnable(obj), m_fun(fun), m_a1(a1), m_a2(a2) {}
  IRunnable* clone() const override { return new SFunctor2(static_cast<T*>(m_obj), m_fun, m_a1, m_a2); }
  void run() override { (static_cast<T*>(getObject())->*m_fun)(m_a1, m_a2); }

 private:
  Fun m_fun;
  A1 m_a1;
  A2 m_a2;
};

template <class T, class Fun, class A1, class A2, class A3>
class SFunctor3 : public SRunnable {
 public:
  SFunctor3(T* obj, Fun fun, const A1& a1, const A2& a2, const A3& a3)
      : SRunnable(obj), m_fun(fun), m_a1(a1), m_a2(a2), m_a3(a3) {}
  IRunnable* clone() const override { return new SFunctor3(static_cast<T*>(m_obj), m_fun, m_a1, m_a2, m_a3); }
  void run() override { (static_cast<T*>(getObject())->*m_fun)(m_a1, m_a2, m_a3); }

 private:
  Fun m_fun;
  A1 m_a1;
  A2 m_a2;
  A3 m_a3;
};

}  // namespace KUVO
